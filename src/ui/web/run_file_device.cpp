/*
 * Adapts a RunFileReader to QIODevice: reads pass straight to the reader, while seek and close
 * keep QIODevice's own position and state in step with the reader's.
 */
#include "ui/web/run_file_device.h"

#include <cstdio>
#include <utility>

namespace lumiread {

RunFileDevice::RunFileDevice(RunFileReader reader, qint64 size, QObject* parent)
    : QIODevice(parent), reader_(std::move(reader)), size_(size) {
  QIODevice::open(QIODevice::ReadOnly);
}

bool RunFileDevice::seek(qint64 position) {
  // The two positions must agree: QIODevice's is checked and moved first, then the reader's must
  // land exactly on position.
  if (position < 0 || position > size_ || !QIODevice::seek(position)) return false;
  return reader_.Seek(static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

void RunFileDevice::close() {
  QIODevice::close();
  reader_.Close();
}

qint64 RunFileDevice::readData(char* data, qint64 max_size) {
  const ssize_t got = reader_.Read(data, static_cast<size_t>(max_size));
  return got < 0 ? -1 : static_cast<qint64>(got);
}

}  // namespace lumiread
