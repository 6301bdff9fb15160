// The inverted stand's procedure-file reader on a random file: every value
// the engine loads is the one a reader of the file finds (or the format's
// default), the stand's table is programmed with well-formed commands whose
// values lie in their ranges, and, when asked, saving and loading again keeps
// every number, flag and text the format can hold.
//
// Input: "lower|upper|aperture|demo|save" then the file. lower and upper are
// the lamp's limits, aperture the diaphragm's largest position, demo 1 runs
// the nosepiece without its server (nothing is sent), save 1 adds the round
// trip.

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>

#include "app_common/procedures/procedure_engine.h"
#include "app_common/procedures/testing/fake_ujo2_owner.h"
#include "fuzz/fuzz_support.h"
#include "platform/ini_file.h"

namespace {

using qz::CUJO2VerfahrensUmschaltung;
using qz::testing::FakeKyrApi;
using qz::testing::Result;

// Indexed by the method numbers 1 to 4 used throughout; the empty entry 0 only shifts the names,
// so that loops over methods start at 1.
constexpr const char* kMethodNames[] = {"", "BF", "DF", "PH", "IC"};

// For example, objective 2 with method 4 gives "DataFor_OB(2)_VE(IC)". The method must be 1 to 4,
// as 0 would leave the parentheses empty.
std::string SectionName(int ob, int m) {
  return "DataFor_OB(" + std::to_string(ob) + ")_VE(" + kMethodNames[m] + ")";
}

// What a profile read with a 500-character buffer gives.
std::string Read(const plat::ini::Document& doc, const std::string& section, const char* key, const char* def) {
  // A missing section and a missing key both end in the default, so an empty file still has an
  // expected value for every getter.
  const plat::ini::Section* s = doc.FindSection(section);
  const plat::ini::Entry* e = s != nullptr ? plat::ini::Document::FindEntry(*s, key) : nullptr;
  if (e == nullptr) return def;
  // A 500-character buffer keeps one place for the terminating NUL, which leaves 499 for the text.
  std::string value = e->value.substr(0, 499);
  // A NUL byte inside the value ends it, as it would for a reader of C strings; without one, find
  // gives npos and the whole value stays.
  return value.substr(0, value.find('\0'));
}

// atoi of a 32-bit platform, saturated.
std::int32_t Atoi(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // At most one sign is taken: "-12" gives -12, while "+-12" stops at the second sign and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t n = 0;
  // Text without leading digits leaves n at 0, so the default "FALSE" counts as false, and so
  // would the word "TRUE"; digits before other text count, "12ab" being 12.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + (text[i] - '0');
    // Capping at 2^32 keeps the next multiplication by ten far inside 64 bits, however many digits
    // follow. The cap lies outside the 32-bit range with either sign, so such a number still
    // saturates below.
    if (n > (std::int64_t{1} << 32)) n = std::int64_t{1} << 32;
  }
  if (negative) n = -n;
  return static_cast<std::int32_t>(n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : n);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The engine holds what the file gives, through its getters' clamps.
void CheckLoaded(const CUJO2VerfahrensUmschaltung& e, const plat::ini::Document& doc) {
  for (int ob = 1; ob <= 6; ++ob) {
    // The number and description of an objective have no method of their own; the values expected
    // are those in its section for method 4, IC.
    const std::string last = SectionName(ob, 4);
    FUZZ_CHECK(e.GetObjectiveNumber(ob) == Atoi(Read(doc, last, "LochNumber", "1")));
    FUZZ_CHECK(e.GetObjectiveDescription(ob) == Read(doc, last, "Description", "-?-"));
    for (int m = 1; m <= 4; ++m) {
      const std::string s = SectionName(ob, m);
      // The flag is read as a number, so any nonzero value allows the method and a missing key
      // does not.
      FUZZ_CHECK(e.IsMethodAllowed(ob, m) == (Atoi(Read(doc, s, "VerfahrenErlaubt", "FALSE")) != 0));
      FUZZ_CHECK(e.IsMethodSelected(ob, m) == (Atoi(Read(doc, s, "VerfahrenSelected", "FALSE")) != 0));
      FUZZ_CHECK(e.GetCondensorDiscDescription(ob, m) == Read(doc, s, "CondensorDisc_Description", "-?-"));
      FUZZ_CHECK(e.GetCondensorDiscHole(ob, m) == Atoi(Read(doc, s, "CondensorDisc_LochNumber", "1")));
      FUZZ_CHECK(e.GetApertureValue(ob, m) == Atoi(Read(doc, s, "CondensorDisc_AperturDiaphragm", "50")));
      // The position is held in one byte, so the expected value wraps instead of saturating: 256
      // becomes 0 and -1 becomes 255.
      FUZZ_CHECK(e.GetPolarisator(ob, m) ==
                 static_cast<unsigned char>(Atoi(Read(doc, s, "CondensorDisc_PolFilterPosition", "0"))));
      FUZZ_CHECK(e.GetFilterCubeDescription(ob, m) == Read(doc, s, "FluoQube_Description", "-?-"));
      // Hole numbers outside 1 to 4 are pulled to the nearest end, so 0 gives 1 and 9 gives 4. The
      // condenser disc's hole above is compared without such a clamp.
      FUZZ_CHECK(e.GetFilterCubeHole(ob, m) == Clamp(Atoi(Read(doc, s, "FluoQube_LochNumber", "1")), 1, 4));
      FUZZ_CHECK(e.GetICDiscDescription(ob, m) == Read(doc, s, "ICDisc_Description", "-?-"));
      FUZZ_CHECK(e.GetICDiscHole(ob, m) == Clamp(Atoi(Read(doc, s, "ICDisc_LochNumber", "1")), 1, 4));
      FUZZ_CHECK(e.GetICDiscFinePos(ob, m) == Clamp(Atoi(Read(doc, s, "ICDisc_FeinEinstellung", "0")), -40, 40));
      FUZZ_CHECK(e.GetLampValue(ob, m) == Atoi(Read(doc, s, "LampBrightness", "6000")));
      FUZZ_CHECK(e.GetCondensorHead(ob, m) == Read(doc, s, "CondensorHead", "-?-"));
    }
  }
}

// Four numbers of a value item, each followed by a blank, in the order IC,
// DF, PH, BF; returns false when the text has another form.
bool ParseValues(std::string_view text, int out[5]) {
  // The text "10 20 30 40 " thus sets out[4] to 10, out[2] to 20, out[3] to 30 and out[1] to 40;
  // out[0] is left alone.
  for (int m : {4, 2, 3, 1}) {
    const std::size_t blank = text.find(' ');
    // A blank at the very start means an empty number, so doubled or leading blanks are refused.
    if (blank == std::string_view::npos || blank == 0) return false;
    const std::string number(text.substr(0, blank));
    std::size_t used = 0;
    long long v = 0;
    try {
      // stoll throws when there is no number or it does not fit; the catch turns both into a
      // refusal instead of ending the run.
      v = std::stoll(number, &used);
    } catch (...) {
      return false;
    }
    // Printing the number again must give the same text, which refuses forms stoll accepts, such
    // as "+5", "007" or "-0".
    if (used != number.size() || std::to_string(v) != number) return false;
    out[m] = static_cast<int>(v);
    text.remove_prefix(blank + 1);
  }
  // Anything left after the fourth number's blank makes the item malformed.
  return text.empty();
}

// The stand's table: per objective the eight items in order, each with the
// engine's values (the lamp mapped onto 0..2550).
void CheckCommands(const FakeKyrApi& kyr, const CUJO2VerfahrensUmschaltung& e, int largestAperture) {
  const auto calls = kyr.CallsTo("KyrByPass");
  // Six objectives with eight items each make 48 commands. The exact count also keeps the indexing
  // below within the list.
  FUZZ_CHECK(calls.size() == 48);
  const char* items[] = {"4", "11", "12", "13", "14", "15", "16", "17"};
  for (int ob = 1; ob <= 6; ++ob) {
    for (int i = 0; i < 8; ++i) {
      // Commands are grouped by objective: objective 2 with i = 3 is call 11, which must carry
      // item "13".
      const std::string command = calls[(ob - 1) * 8 + i].Arg("command");
      const std::string prefix = "82031 " + std::to_string(ob) + " " + items[i] + " ";
      FUZZ_CHECK(command.compare(0, prefix.size(), prefix) == 0);
      std::string_view rest = std::string_view(command).substr(prefix.size());
      if (i == 0) {
        // The first item packs its flags as 16 digits without blanks: twelve zeros, then one digit
        // for each method in the order below.
        FUZZ_CHECK(rest.size() == 16 && rest.substr(0, 12) == "000000000000");
        const int order[] = {4, 2, 3, 1};
        for (int k = 0; k < 4; ++k) FUZZ_CHECK(rest[12 + k] == (e.IsMethodAllowed(ob, order[k]) ? '1' : '0'));
        continue;
      }
      const std::string_view zeros = "0 0 0 0 0 0 0 0 0 0 0 0 ";
      FUZZ_CHECK(rest.substr(0, zeros.size()) == zeros);
      int v[5] = {};
      FUZZ_CHECK(ParseValues(rest.substr(zeros.size()), v));
      for (int m = 1; m <= 4; ++m) {
        switch (i) {
          case 1: {
            // The aperture is a percentage of the largest position, and the division drops the
            // fraction: 50 with 41 gives 2050 / 100 = 20. The product is formed in 64 bits because
            // both factors can be any 32-bit number from the input.
            long long expected = static_cast<long long>(e.GetApertureValue(ob, m)) * largestAperture / 100;
            // A result beyond 32 bits is expected at the nearest limit, not wrapped.
            expected = expected < INT32_MIN ? INT32_MIN : expected > INT32_MAX ? INT32_MAX : expected;
            FUZZ_CHECK(v[m] == expected);
            break;
          }
          case 2: FUZZ_CHECK(v[m] == e.GetCondensorDiscHole(ob, m)); break;
          case 3: FUZZ_CHECK(v[m] == e.GetICDiscHole(ob, m)); break;
          case 4: FUZZ_CHECK(v[m] == e.GetICDiscFinePos(ob, m)); break;
          case 5: FUZZ_CHECK(v[m] == e.GetFilterCubeHole(ob, m)); break;
          case 6: FUZZ_CHECK(v[m] == e.GetPolarisator(ob, m)); break;
          // The lamp limits come from the input, so only the range of the mapped value is checked,
          // not the mapping itself.
          case 7: FUZZ_CHECK(v[m] >= 0 && v[m] <= 2550); break;
        }
      }
    }
  }
}

// A text the profile format gives back as written.
bool Survives(const std::string& text) {
  // A line break would end the entry early, and the rest would be read as another line.
  if (text.find_first_of("\r\n") != std::string::npos) return false;
  if (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t'))
    return false;
  // Reading strips one pair of matching quotes, so a text in quotes comes back shorter. A lone
  // quote character has no partner and survives, hence the size test.
  return !(text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front());
}

// Texts the format cannot hold are skipped, not expected to come back in some changed form.
void CheckSameText(const std::string& before, const std::string& after) {
  if (Survives(before)) FUZZ_CHECK(after == before);
}

void CheckRoundTrip(const CUJO2VerfahrensUmschaltung& a, const CUJO2VerfahrensUmschaltung& b) {
  for (int ob = 1; ob <= 6; ++ob) {
    FUZZ_CHECK(a.GetObjectiveNumber(ob) == b.GetObjectiveNumber(ob));
    CheckSameText(a.GetObjectiveDescription(ob), b.GetObjectiveDescription(ob));
    for (int m = 1; m <= 4; ++m) {
      FUZZ_CHECK(a.IsMethodAllowed(ob, m) == b.IsMethodAllowed(ob, m));
      FUZZ_CHECK(a.IsMethodSelected(ob, m) == b.IsMethodSelected(ob, m));
      FUZZ_CHECK(a.GetCondensorDiscHole(ob, m) == b.GetCondensorDiscHole(ob, m));
      FUZZ_CHECK(a.GetApertureValue(ob, m) == b.GetApertureValue(ob, m));
      FUZZ_CHECK(a.GetPolarisator(ob, m) == b.GetPolarisator(ob, m));
      FUZZ_CHECK(a.GetFilterCubeHole(ob, m) == b.GetFilterCubeHole(ob, m));
      FUZZ_CHECK(a.GetICDiscHole(ob, m) == b.GetICDiscHole(ob, m));
      FUZZ_CHECK(a.GetICDiscFinePos(ob, m) == b.GetICDiscFinePos(ob, m));
      FUZZ_CHECK(a.GetLampValue(ob, m) == b.GetLampValue(ob, m));
      CheckSameText(a.GetCondensorDiscDescription(ob, m), b.GetCondensorDiscDescription(ob, m));
      CheckSameText(a.GetFilterCubeDescription(ob, m), b.GetFilterCubeDescription(ob, m));
      CheckSameText(a.GetICDiscDescription(ob, m), b.GetICDiscDescription(ob, m));
      CheckSameText(a.GetCondensorHead(ob, m), b.GetCondensorHead(ob, m));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // TakeLine removes the parameter line from input, so what is written and parsed below is the
  // procedure file alone.
  const qzfuzz::Fields params(qzfuzz::TakeLine(input));
  const std::int64_t lower = params.Number(0, INT32_MIN, INT32_MAX, 0);
  const std::int64_t upper = params.Number(1, INT32_MIN, INT32_MAX, 12000);
  const std::int64_t aperture = params.Number(2, INT32_MIN, INT32_MAX, 41);
  const bool demo = params.Number(3, 0, 1, 0) == 1;
  const bool save = params.Number(4, 0, 1, 0) == 1;

  const std::string file = qzfuzz::ScratchPath("procedure.ver");
  const std::string kitPath = qzfuzz::ScratchDir() + "\\procedure.ver";
  qzfuzz::WriteFile(file, input);

  FakeKyrApi kyr;
  qz::testing::FakeUjo2Owner owner(kyr);
  // The fake's answers must be in place before the engine is linked and loads, since the hardware
  // check and the stand commands depend on them.
  kyr.On("TurGetHardwareMode").Returns(demo ? 0 : 1);
  kyr.On("LmpGetLowLimit").Returns(lower);
  kyr.On("LmpGetUpperLimit").Returns(upper);
  kyr.On("TrdGetApertureDiaMinMaxPos").Default(Result(1).Out("first", aperture).Out("second", 0));
  CUJO2VerfahrensUmschaltung engine;
  engine.SetLinks(&owner, nullptr, {});
  FUZZ_CHECK(engine.DirectRemote().MicCheckHardware() == !demo);
  engine.LoadProcedureFromFile(kitPath);

  // The expected values come from parsing the input bytes directly, independently of the engine's
  // own reading of the file.
  CheckLoaded(engine, plat::ini::Parse(input));
  if (demo)
    FUZZ_CHECK(kyr.CallCount("KyrByPass") == 0);
  else
    CheckCommands(kyr, engine, static_cast<int>(aperture));
  // The lens position data is sent once per objective, in demo mode too, unlike the table
  // commands.
  FUZZ_CHECK(kyr.CallCount("TurSetLensPosDataCM") == 6);
  FUZZ_CHECK(owner.reports.empty());

  if (save) {
    // The copy is deleted before saving, so that entries left by an earlier input cannot pass for
    // saved ones.
    const std::string copy = qzfuzz::ScratchPath("copy.ver");
    ::remove(copy.c_str());
    engine.SaveProcedureToFile(copy);
    // The second engine gets no links: it serves only to hold the values read back from the copy.
    CUJO2VerfahrensUmschaltung loaded;
    loaded.LoadProcedureFromFile(copy);
    CheckRoundTrip(engine, loaded);
  }
  return 0;
}
