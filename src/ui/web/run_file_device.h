// A read-only QIODevice over a RunFileReader, so the web engine streams a run-folder
// file (a placeholder's content from memory, any other file from disk) in pieces
// instead of one whole copy.
#pragma once

#include <QIODevice>

#include "redirect/run_file_reader.h"

namespace lumiread {

class RunFileDevice : public QIODevice {
  Q_OBJECT

 public:
  // Takes an open reader and opens the device read-only.
  RunFileDevice(RunFileReader reader, qint64 size, QObject* parent = nullptr);

  bool isSequential() const override { return false; }
  qint64 size() const override { return size_; }
  bool seek(qint64 position) override;
  void close() override;

 protected:
  qint64 readData(char* data, qint64 max_size) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  RunFileReader reader_;
  qint64 size_;
};

}  // namespace lumiread
