// Tests against a real server: one TestServer for the test suite (ctest runs each test in a
// process of its own, so each has its own server), and the class tables dropped before each test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "classroom/class_connection.h"
#include "classroom/test_server.h"

namespace lumiread::testing {

class ServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new TestServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->ok()) << server_->error();
    server_->Admin("DROP SCHEMA IF EXISTS lumiread CASCADE");
  }
  // A session a test left hanging in the server would hold its locks into the next test.
  void TearDown() override {
    if (server_->ok())
      server_->Admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'teacher'");
  }

  static TestServer& server() { return *server_; }

  // The player's connection.
  static std::unique_ptr<ClassConnection> Connect(
      std::chrono::milliseconds answer_time = std::chrono::seconds(30), const StopSignal* stop = nullptr) {
    ClassError error;
    std::unique_ptr<ClassConnection> connection =
        ClassConnection::Open(server_->Parameters(), answer_time, stop, &error);
    EXPECT_TRUE(connection) << DescribeClassError(error);
    return connection;
  }

  // How many answers the server holds.
  static int CountAnswers() {
    return std::stoi("0" + server_->AdminValue("SELECT count(*) FROM lumiread.answers"));
  }

 private:
  static inline TestServer* server_ = nullptr;
};

}  // namespace lumiread::testing
