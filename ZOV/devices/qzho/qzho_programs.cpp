// Qzho's firmware check and exposure programs: answers copied into the
// caller's buffers, programs of 35 numbers stored and recalled.
#include <algorithm>
#include <cstring>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/devices/qzho/exposure_program.h"
#include "ZOV/devices/qzho/qzho.h"
#include "ZOV/devices/qzho/qzho_server.h"
#include "ZOV/stand_link/commands/photo_tv_commands.h"

using qzho::Link;
using qzlink::Caller;

namespace {

namespace command = qzcmd::photo_tv;

// Copies text into a buffer of size bytes, cut to fit, terminated.
void CopyOut(std::string_view text, char* buffer, std::size_t size) {
  // One byte is kept for the terminator: ABCDE into a size of 4 becomes ABC. The size must be at
  // least 1, because size - 1 is unsigned and would wrap for 0, and the copy would then run past
  // the buffer.
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Lets a caller pass null for each number it does not want.
void Put(std::int32_t* out, std::int32_t value) {
  if (out != nullptr) *out = value;
}

}  // namespace

std::int32_t QzhoEpromChk(char* buffer, std::int32_t size, std::int32_t typeId, std::uint32_t* err,
                          ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  // Checked before anything is sent. The size test also protects the conversion to an unsigned
  // size and the subtraction in CopyOut.
  if (buffer == nullptr || size < 1) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  const std::optional<std::string> data = qzho::Query(command::kEpromChk, {}, caller);
  // On a failed query or unprintable data the buffer is left untouched, without even a terminator.
  if (data && qzlink::PrintableOrBadData(*data, caller)) CopyOut(*data, buffer, static_cast<std::size_t>(size));
  // Read last, so that it reflects both the exchange and the check of the answer.
  return qzho::ResultOfFlag(caller);
}

std::int32_t QzhoPCRecall(char* buffer, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  const std::optional<std::string> data = qzho::Query(command::kPCRecall, {}, caller);
  // No size is passed in, so the caller's buffer must hold kQzhoRecallBytes bytes. A null buffer
  // skips the copy, but the query has been sent and its answer checked by then.
  if (data && qzlink::PrintableOrBadData(*data, caller) && buffer != nullptr) CopyOut(*data, buffer, kQzhoRecallBytes);
  // Returned whatever happened above; a failure shows only in the error details.
  return 1;
}

std::int32_t QzhoPCStore2(const char* name, const char* field, std::int32_t n1, std::int32_t n2, std::int32_t n3,
                          std::int32_t n4, std::int32_t n5, std::int32_t n6, std::int32_t n7, std::int32_t n8,
                          std::int32_t n9, std::int32_t n10, std::int32_t n11, std::int32_t n12, std::int32_t n13,
                          std::int32_t n14, std::int32_t n15, std::int32_t n16, std::int32_t n17, std::int32_t n18,
                          std::int32_t n19, std::int32_t n20, std::int32_t n21, std::int32_t n22, std::int32_t n23,
                          std::int32_t n24, std::int32_t n25, std::int32_t n26, std::int32_t n27, std::int32_t n28,
                          std::int32_t n29, std::int32_t n30, std::int32_t n31, std::int32_t n32, std::int32_t n33,
                          std::int32_t n34, std::int32_t n35, std::int32_t typeId, std::uint32_t* err,
                          ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  // A missing name or field counts as empty text, because a view must not be built from null.
  const std::string_view nameText = name != nullptr ? name : "";
  const std::string_view fieldText = field != nullptr ? field : "";
  // Both texts are checked before the program is put together, so a refused one leaves the stored
  // program as it was.
  if (!qzlink::IsCommandText(nameText, nameText.size()) || !qzlink::IsCommandText(fieldText, fieldText.size())) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  // The order of the list is the order of the numbers in the program, and QzhoPCRecall2 hands them
  // back by the same positions.
  const std::string program = qzho::ProgramText(
      nameText, fieldText, {n1,  n2,  n3,  n4,  n5,  n6,  n7,  n8,  n9,  n10, n11, n12, n13, n14, n15, n16, n17, n18,
                            n19, n20, n21, n22, n23, n24, n25, n26, n27, n28, n29, n30, n31, n32, n33, n34, n35});
  // Spans the store and the recall that follows, keeping the two exchanges under one hold.
  auto hold = Link().Hold();
  if (Link().Send(command::kPCStore, program.c_str(), nullptr, caller) < 0) return 0;
  qzho::Query(command::kPCRecall, {}, caller);  // the program as the unit keeps it: read, not used
  // The recall uses the same Caller, so its failure gives 0 even though the store before it went
  // through.
  return qzho::ResultOfFlag(caller);
}

std::int32_t QzhoPCRecall2(char* name, char* field, std::int32_t* n1, std::int32_t* n2, std::int32_t* n3,
                           std::int32_t* n4, std::int32_t* n5, std::int32_t* n6, std::int32_t* n7, std::int32_t* n8,
                           std::int32_t* n9, std::int32_t* n10, std::int32_t* n11, std::int32_t* n12,
                           std::int32_t* n13, std::int32_t* n14, std::int32_t* n15, std::int32_t* n16,
                           std::int32_t* n17, std::int32_t* n18, std::int32_t* n19, std::int32_t* n20,
                           std::int32_t* n21, std::int32_t* n22, std::int32_t* n23, std::int32_t* n24,
                           std::int32_t* n25, std::int32_t* n26, std::int32_t* n27, std::int32_t* n28,
                           std::int32_t* n29, std::int32_t* n30, std::int32_t* n31, std::int32_t* n32,
                           std::int32_t* n33, std::int32_t* n34, std::int32_t* n35, std::int32_t typeId,
                           std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  const std::optional<std::string> data = qzho::Query(command::kPCRecall, {}, caller);
  if (!data) return 0;
  // The whole answer is parsed before the first output is written. An answer that does not parse
  // therefore changes none of the caller's variables.
  const std::optional<qzho::ExposureProgram> read = qzlink::OrBadData(qzho::ParseProgram(*data), *data, caller);
  if (!read) return 0;
  const qzho::ExposureProgram& program = *read;
  // The caller's buffer must have room for the full width plus the terminator, since that size is
  // assumed and not passed in.
  if (name != nullptr) CopyOut(program.name, name, qzho::kProgramNameWidth + 1);
  if (field != nullptr) CopyOut(program.field, field, qzho::kProgramFieldWidth + 1);
  // Gathers the separate pointers so that index 0 is n1 and index 34 is n35. The loop below runs
  // over the program's numbers, so this table must have at least as many entries.
  std::int32_t* const outs[] = {n1,  n2,  n3,  n4,  n5,  n6,  n7,  n8,  n9,  n10, n11, n12,
                                n13, n14, n15, n16, n17, n18, n19, n20, n21, n22, n23, n24,
                                n25, n26, n27, n28, n29, n30, n31, n32, n33, n34, n35};
  for (std::size_t i = 0; i < program.numbers.size(); ++i) Put(outs[i], program.numbers[i]);
  return 1;
}
