// The columns programs read from a kit's data files, as a FakeKyrApi that
// passes the calls through logged them, checked against the kit: the
// column must be one of the data file's columns and its values must be in
// the form the programs read. What a program reads comes from the log, so
// a new read is checked without a list of reads to keep up to date; a
// column whose form is not known here is a fault of its own.
//
//   KitColumnReads kit(root);          // the kit the program ran on
//   kit.Name(lensHandle, "Lens");      // handles the log cannot tell apart
//   EXPECT_EQ(kit.Faults(kyr.calls()), std::vector<std::string>{});
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app_common/kyr_api/testing/fake_kyr_api.h"

namespace qz::testing {

class KitColumnReads {
 public:
  // root: the kit's root directory; its kyr.ini and phys.ini name the data
  // file and operational section of every component.
  explicit KitColumnReads(std::string root);

  // The component ("Lamp1", "Lamp2") a logged handle belongs to; the other
  // families have one component each in a kit.
  void Name(const void* handle, const std::string& component);

  // One line per fault: a column read that the data file lacks, a value
  // not in its readers' form, a read of a column with no known form.
  std::vector<std::string> Faults(const std::vector<FakeCall>& calls) const;
  // The columns read, "<component>.<column>".
  std::set<std::string> Columns(const std::vector<FakeCall>& calls) const;

 private:
  struct Read {
    std::string component;
    std::string column;
    std::string row;  // objective of a lens read; empty: every row
    bool values = true;
  };
  struct DataFile {
    std::string path;     // file-system path
    std::string section;  // operational data section
  };
  std::vector<Read> Reads(const std::vector<FakeCall>& calls, std::vector<std::string>* faults) const;
  bool Locate(const std::string& component, DataFile* file) const;
  void Check(const Read& read, std::vector<std::string>* faults) const;

  std::string root_;
  std::map<std::string, std::string> handles_;  // described handle -> component
};

}  // namespace qz::testing
