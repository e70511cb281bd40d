// Workstations and a central store for tests of the sync and the reports:
// each workstation a root of its own with its encrypted usage log database,
// filled with rows the test makes; the store a fresh database on the
// program's private PostgreSQL server with the central tables.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "postgres/connection.h"
#include "tests/support/private_postgres.h"
#include "tests/support/process.h"
#include "tests/support/temp_root.h"

namespace recorder_test {

using testing_support::freeLoopbackPort;
using testing_support::PrivatePostgres;
using testing_support::sharedPostgres;

// One row of a table: its values in the table's column order (UTF-8).
using TableRow = std::vector<std::string>;

class Workstation {
 public:
  // Makes the root and its database with the five tables.
  Workstation();

  const std::filesystem::path& root() const { return root_.path(); }
  std::filesystem::path database() const;

  // Appends rows to `table` in one transaction.
  void add(const std::string& table, const std::vector<TableRow>& rows) const;
  std::size_t count(const std::string& table) const;

  // Runs qz3317vt-logdb under this root.
  testing_support::RunResult logdb(const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& env = {}) const;
  // Starts it in the background (output to files in the root); the pid.
  int startLogdb(const std::vector<std::string>& args) const;

 private:
  testing_support::TempFolder root_;
};

class CentralTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Settings of this test's database as the superuser.
  const std::string& settings() const { return settings_; }
  // Runs one query on this test's database.
  platform::postgres::PgResult query(const std::string& sql) const;
  // The single value of a query with one row and one column.
  std::string value(const std::string& sql) const;

  PrivatePostgres* server_ = nullptr;
  std::string database_;
  std::string settings_;
};

// A print row: user, computer, document, time, pages, copies, result.
TableRow printRow(const std::string& user, const std::string& computer, const std::string& time,
                  int pages, const std::string& result = "打印成功");

}  // namespace recorder_test
