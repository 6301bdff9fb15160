// jorvekt_journal_lines <journal file>: the journal's entries after the
// first, one line each ("<code> <text>", "<code> =<value>" or "<code>"), for
// the tests that run the program and look at what it left on disk. Status 1
// when the file cannot be read as a journal.
#include <cstdio>

#include "firmware_update/journal.h"
#include "firmware_update/stand_identity.h"
#include "firmware_update/tests/fake_stand.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jorvekt_journal_lines <journal file>\n");
    return 2;
  }
  jorvekt::CJournal journal;
  journal.RegisterEntryFactory(jorvekt::kEntryStandIdentity, std::make_unique<jorvekt::StandIdentityEntryFactory>());
  jorvekt::FileInputStream stream(argv[1]);
  if (!journal.Load(stream)) return 1;
  for (const std::string& line : jorvekt::test::JournalLines(journal)) std::printf("%s\n", line.c_str());
  return 0;
}
