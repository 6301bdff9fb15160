// The firmware updater's journal file ("jorvekt.lbo") as the program loads
// it, and the configuration backup's use of it: finding the saved file of a
// stand that has not served yet, and naming a new one from a stand
// identity.
//
// Input: "serial|type" (fields 8 and 5 of the stand identity looked for)
// then the journal file's bytes.
//
// Loading keeps whole entries only, numbered in order; a journal that
// cannot be read is empty and its file kept as "<file>.bad". Saved and
// loaded again, the journal has the same entries and saves to the same
// bytes. The saved file found is a journal text entry of code 102 right
// after an identity entry of code 101 that matches the stand, and it
// exists. A save file name lies in the save folder.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "firmware_update/app/program_setup.h"
#include "firmware_update/config_backup.h"
#include "firmware_update/journal.h"
#include "firmware_update/stand_identity.h"
#include "firmware_update/text_paths.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace jorvekt;

// A saved file named in a journal without a folder lies in the scratch
// directory; "saved.QZS" exists there.
constexpr char kExistingSave[] = "saved.QZS";

class ScratchSaves : public SavedStateService {
 public:
  std::unique_ptr<SavedStateClient> CreateClient() override { return nullptr; }
  std::string GetGlobalSavePath() override { return qzfuzz::ScratchDir(); }
  std::optional<InterruptedRestore> FindInterruptedRestore() override { return std::nullopt; }
  void ClearInterruptedRestore() override {}
};

void Register(CJournal& journal) {
  journal.RegisterEntryFactory(kEntryStandIdentity, std::make_unique<StandIdentityEntryFactory>());
}

std::string Saved(const CJournal& journal, const std::string& path) {
  FileOutputStream out(path);
  FUZZ_CHECK(journal.Save(out));
  FUZZ_CHECK(out.Close());
  return qzfuzz::ReadFile(path);
}

void CheckSameEntries(const CJournal& a, const CJournal& b) {
  FUZZ_CHECK(a.GetCount() == b.GetCount());
  for (std::size_t i = 0; i < a.GetCount(); ++i) {
    const JournalEntry* x = a.GetAt(i);
    const JournalEntry* y = b.GetAt(i);
    FUZZ_CHECK(x->GetKind() == y->GetKind() && x->code == y->code && x->time == y->time);
    FUZZ_CHECK(x->index == static_cast<std::int32_t>(i) && y->index == static_cast<std::int32_t>(i));
    switch (x->GetKind()) {
      case kEntryText:
        FUZZ_CHECK(static_cast<const JournalTextEntry*>(x)->text == static_cast<const JournalTextEntry*>(y)->text);
        break;
      case kEntryValue:
        FUZZ_CHECK(static_cast<const JournalValueEntry*>(x)->value ==
                   static_cast<const JournalValueEntry*>(y)->value);
        break;
      case kEntryStandIdentity:
        for (int f = 1; f <= StandIdentity::kFields; ++f) {
          FUZZ_CHECK(static_cast<const StandIdentityEntry*>(x)->identity.Field(f) ==
                     static_cast<const StandIdentityEntry*>(y)->identity.Field(f));
        }
        break;
      default:
        break;
    }
  }
}

void CheckSaveName(const StandIdentity& identity) {
  ScratchSaves saves;
  std::string name;
  if (!MakeSaveFileName(name, identity, &saves)) return;
  const std::string folder = qzfuzz::ScratchDir() + "/";
  FUZZ_CHECK(name.compare(0, folder.size(), folder) == 0);
  const std::string file = name.substr(folder.size());
  FUZZ_CHECK(file.find_first_of("\\/:*?") == std::string::npos && file.rfind("jorvekt", 0) == 0);
  FUZZ_CHECK(file.size() > 4 && file.compare(file.size() - 4, 4, ".QZS") == 0);
  FUZZ_CHECK(!FileExists(name));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qzfuzz::WriteFile(qzfuzz::ScratchPath(kExistingSave), "saved");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const qzfuzz::Fields params(qzfuzz::TakeLine(input));
  StandIdentity wanted;
  wanted.SetField(8, params.Text(0).c_str());
  wanted.SetField(5, params.Text(1).c_str());

  const std::string path = qzfuzz::ScratchPath("jorvekt.lbo");
  const std::string bad = path + ".bad";
  ::unlink(bad.c_str());
  qzfuzz::WriteFile(path, input);

  CJournal journal;
  Register(journal);
  const bool loaded = LoadJournalFile(journal, path);
  struct stat st {};
  if (!loaded) {
    FUZZ_CHECK(journal.GetCount() == 0);
    FUZZ_CHECK(::stat(path.c_str(), &st) != 0 && ::stat(bad.c_str(), &st) == 0);
  } else {
    FUZZ_CHECK(::stat(path.c_str(), &st) == 0);
  }

  // Searches stay within the journal and never give the first entry.
  for (std::size_t i = 0; i < journal.GetCount(); ++i) {
    JournalEntry* e = journal.GetAt(i);
    FUZZ_CHECK(e->index == static_cast<std::int32_t>(i));
    JournalEntry* next = journal.GetNext(e);
    FUZZ_CHECK(next == journal.GetAt(i + 1));
    JournalEntry* previous = journal.FindPrevious(e, kAnyCode);
    if (previous != nullptr) FUZZ_CHECK(previous->index >= 1 && previous->index < e->index && previous->code == e->code);
    JournalEntry* last = journal.FindLast(e->code);
    if (i >= 1) FUZZ_CHECK(last != nullptr && last->index >= e->index && last->code == e->code);
  }

  // Saved and loaded again: the same journal, the same bytes.
  const std::string first = Saved(journal, qzfuzz::ScratchPath("again.lbo"));
  CJournal again;
  Register(again);
  FUZZ_CHECK(LoadJournalFile(again, qzfuzz::ScratchPath("again.lbo")));
  CheckSameEntries(journal, again);
  FUZZ_CHECK(again.creationTime() == journal.creationTime());
  FUZZ_CHECK(Saved(again, qzfuzz::ScratchPath("again.lbo")) == first);

  // Names of saved files without a folder are put in the scratch directory
  // (the same name the same way, so restored files still match).
  for (std::size_t i = 0; i < journal.GetCount(); ++i) {
    JournalEntry* e = journal.GetAt(i);
    if (e->GetKind() != kEntryText) continue;
    std::string& text = static_cast<JournalTextEntry*>(e)->text;
    if (!text.empty() && text.find_first_of("\\/") == std::string::npos) text = qzfuzz::ScratchPath(text);
  }

  // The configuration backup's look-up, for the stand of the parameters
  // and for every stand the journal names.
  std::vector<const StandIdentity*> stands = {&wanted};
  for (std::size_t i = 0; i < journal.GetCount() && stands.size() < 8; ++i) {
    if (journal.GetAt(i)->GetKind() == kEntryStandIdentity)
      stands.push_back(&static_cast<const StandIdentityEntry*>(journal.GetAt(i))->identity);
  }
  for (const StandIdentity* stand : stands) {
    const JournalEntry* found = FindSavedConfig(journal, *stand);
    if (found != nullptr) {
      FUZZ_CHECK(found->GetKind() == kEntryText && found->code == kCodeSavedFile && found->index >= 2);
      const JournalEntry* identity = journal.GetAt(static_cast<std::size_t>(found->index - 1));
      FUZZ_CHECK(identity->GetKind() == kEntryStandIdentity && identity->code == kCodeSavedIdentity);
      FUZZ_CHECK(static_cast<const StandIdentityEntry*>(identity)->identity.Equals(*stand));
      FUZZ_CHECK(FileExists(static_cast<const JournalTextEntry*>(found)->text));
    }
    CheckSaveName(*stand);
  }
  return 0;
}
