#pragma once
// One QApplication for a widget test binary (tests run with the offscreen platform). It lives
// from before the first test to after the last and is gone before static destruction begins.

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace lumo::test {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { application_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  char name_[17] = "lumo_widget_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

inline ::testing::Environment* const kQtApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace lumo::test
