// The stand's error and status words and the change flags of its change
// words.
#include "ZOV/older_server_scaffold/older_stand.h"

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/commands/older_stand_commands.h"

namespace qzolder {

namespace {

namespace stand = qzcmd::older::stand;

// One table row: the error is reported when the word holds this character at this position.
struct WordCharacter {
  std::size_t position;  // from 1
  char value;            // the character that reports the error
  std::int32_t error;
};

// Row order is priority: "100010000" reports test mode, and the missing lower threshold at
// position 5 stays unreported.
constexpr WordCharacter kFullErrorWord[] = {
    {1, '1', qz::kErrTestMode},           {2, '1', qz::kErrFocusOverload},
    {3, '1', qz::kErrDataSize},           {4, '1', qz::kErrLowerThresholdReached},
    {5, '1', qz::kErrNoLowerThreshold},   {6, '1', qz::kErrNoUpperThreshold},
    {7, '1', qz::kErrUpperEndSwitch},     {8, '1', qz::kErrLowerEndSwitch},
    {9, '1', qz::kErrStandFunction},
};
// Rows 1, 3 and 9 of the full table. "000100000" therefore gives 0 here but
// kErrLowerThresholdReached in the full view.
constexpr WordCharacter kShortErrorWord[] = {
    {1, '1', qz::kErrTestMode}, {3, '1', qz::kErrDataSize}, {9, '1', qz::kErrStandFunction}};
// The thresholds are reported by '0' here, unlike in the error word: "011" is no error, "010"
// lacks the lower threshold and "001" the upper one.
constexpr WordCharacter kFullStatusWord[] = {
    {1, '1', qz::kErrTestMode}, {2, '0', qz::kErrNoUpperThreshold}, {3, '0', qz::kErrNoLowerThreshold}};
constexpr WordCharacter kShortStatusWord[] = {{1, '1', qz::kErrTestMode}};

// The error of the first character, in table order, that reports one.
template <std::size_t N>
std::int32_t FirstReported(std::string_view word, const WordCharacter (&table)[N]) {
  for (const WordCharacter& c : table) {
    if (CharacterIs(word, c.position, c.value)) return c.error;
  }
  return 0;
}

}  // namespace

bool CharacterIs(std::string_view word, std::size_t position, char c) {
  // Position 0 is refused before the subtraction, which would wrap around. Past the end of the
  // word nothing matches, not even a '\0'.
  return position > 0 && qzlink::CharAt(word, position - 1) == c;
}

std::int32_t ErrorWordError(std::string_view errorWord, ErrorView view) {
  return view == ErrorView::kFull ? FirstReported(errorWord, kFullErrorWord)
                                  : FirstReported(errorWord, kShortErrorWord);
}

std::int32_t StatusWordError(std::string_view statusWord, ErrorView view) {
  return view == ErrorView::kFull ? FirstReported(statusWord, kFullStatusWord)
                                  : FirstReported(statusWord, kShortStatusWord);
}

std::optional<std::string> AskWord(StandLink& link, std::string_view code, WordShape shape, const Caller& caller) {
  std::string data;
  if (link.Send(code, nullptr, &data, caller) < 0) return std::nullopt;
  // The raw data goes along because the error for a word that is not whole carries it.
  return qzlink::OrBadData(ParseWord(data, shape), data, caller);
}

std::int32_t PollStandError(StandLink& link, ErrorView view, const Caller& caller) {
  const std::optional<std::string> errorWord = AskWord(link, stand::kErrorWord, kErrorWord, caller);
  if (!errorWord) return -1;
  std::int32_t error = ErrorWordError(*errorWord, view);
  // The status word costs a second exchange and is asked for only when the error word gives 0 in
  // this view. For the short view "000100000" counts as 0, so the status word still decides.
  if (error == 0) {
    const std::optional<std::string> statusWord = AskWord(link, stand::kStatusWord, kStatusWord, caller);
    if (!statusWord) return -1;
    error = StatusWordError(*statusWord, view);
  }
  if (error != 0) caller.Fail(qz::kClassStand, error);
  return error;
}

void PendingChanges::Note(std::string_view word, std::size_t count) {
  // The second bound keeps a count above 10 from writing past flags_.
  for (std::size_t position = 1; position <= count && position <= kPositions; ++position) {
    // A '0' clears nothing, so a change read during one component's poll survives later words
    // until its owner takes it. Between '1' and '2' the latest wins.
    if (CharacterIs(word, position, '1')) flags_[position - 1] = 1;
    if (CharacterIs(word, position, '2')) flags_[position - 1] = 2;
  }
}

std::int32_t PendingChanges::Take(std::size_t position) {
  if (position == 0 || position > kPositions) return 0;
  const std::int32_t flag = flags_[position - 1];
  // Cleared on reading, so a change is handed out once; Peek below leaves it in place.
  flags_[position - 1] = 0;
  return flag;
}

std::int32_t PendingChanges::Peek(std::size_t position) const {
  return position == 0 || position > kPositions ? 0 : flags_[position - 1];
}

}  // namespace qzolder
