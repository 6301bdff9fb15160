// The video input: look-up tables, the video channel and line read-out.
#include "ZOV/devices/Wendrix/wendrix_internal.h"
#include "platform/text.h"

using namespace wendrix;

namespace {

constexpr double kPercentToLevel = 2.55;

// Line L of the two interlaced fields.
std::int32_t LineCode(std::int64_t line) { return static_cast<std::int32_t>(line / 2 + 256 * (line % 2)); }

}  // namespace

QZ_EXPORT std::int32_t QZAPI PCXYZ_writevideolut(std::int32_t lookUpTable) {
  SelectLookUpTable(lookUpTable);
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_loadvideolut(std::int32_t, std::int32_t) { return 0; }

QZ_EXPORT std::int32_t QZAPI PCXYZ_setvideochannel(std::int32_t channel, std::int32_t second, double level1,
                                                   double level2, std::int32_t fifth) {
  VideoChannel& v = M().video;
  // Levels are cut and not rounded, so 50 percent is 127.5 and becomes 127. The percentages must
  // lie in 0 to 100 for the levels to stay within 0 to 255. Storing comes before sending, so
  // PCXYZ_getvideochannel also answers without an open board.
  v = {channel, second, plat::TruncToInt32(level1 * kPercentToLevel), plat::TruncToInt32(level2 * kPercentToLevel),
       fifth};
  Command(kSetVideoChannel).Word(v.channel).Word(v.second).Word(v.level1).Word(v.level2).Word(v.fifth).Run();
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_getvideochannel(PcxyzWord* channel, PcxyzWord* second, double* level1,
                                                   double* level2, PcxyzWord* fifth) {
  const VideoChannel& v = M().video;
  Put(channel, v.channel);
  Put(second, v.second);
  Put(level1, v.level1 * 100.0 / 255.0);
  Put(level2, v.level2 * 100.0 / 255.0);
  Put(fifth, v.fifth);
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_readvideolines(std::int32_t line, std::int32_t, std::int32_t count,
                                                  PcxyzWord* samples) {
  // The samples belong to this exchange and are fetched from the same Command after Run. With a
  // null pointer or a count of 0 the line is still requested, but no sample is taken.
  Command c(kReadVideoLine);
  c.Word(LineCode(line)).Run();
  for (std::int32_t i = 0; samples != nullptr && i < count; ++i) samples[i] = static_cast<PcxyzWord>(c.SampleWord());
  return 0;
}

// Lines (F + i) x S for i from 0, or (F + N - i) x S with the reverse flag;
// the low byte of each sample twice, B bytes a line.
QZ_EXPORT std::int32_t QZAPI PCXYZ_readvideodata(std::int32_t, std::int32_t bytesPerLine, std::int32_t firstLine,
                                                 std::int32_t lineCount, std::int32_t lineStep,
                                                 unsigned char* buffer, std::int32_t reverse) {
  // The result is 0 here as well, so a caller cannot tell from it that the buffer was left
  // untouched.
  if (ReadAutoFocusStatus().done == 0) return 0;
  // The division drops an odd last byte: 5 bytes a line give 2 words, and the fifth byte of each
  // line is not written.
  const std::int32_t words = bytesPerLine / 2;
  if (words <= 0 || buffer == nullptr) return 0;
  // Must be taken before table 0 is selected, as the selection changes this field.
  const std::int32_t remembered = M().lookUpTable;
  SelectLookUpTable(0);
  for (std::int32_t i = 0; i < lineCount; ++i) {
    // Computed in 64 bits so that neither the sum nor the product with the step overflows 32 bits.
    const std::int64_t line =
        (reverse != 0 ? std::int64_t{firstLine} + lineCount - i : std::int64_t{firstLine} + i) * lineStep;
    Command c(kReadVideoLine);
    c.Word(LineCode(line)).Run();
    // Lines are stored in the order they are read, so the reverse flag turns the picture upside
    // down in the buffer. The buffer must hold lineCount x bytesPerLine bytes.
    unsigned char* out = buffer + static_cast<std::int64_t>(i) * bytesPerLine;
    for (std::int32_t k = 0; k < words; ++k) {
      // Every SampleWord call takes the next sample, so it is called once and its low byte kept
      // for both positions.
      const auto low = static_cast<unsigned char>(c.SampleWord() & 0xFF);
      out[2 * k] = low;
      out[2 * k + 1] = low;
    }
  }
  // The loop has no early exit, so the caller's table is selected again after the last line, even
  // when lineCount is 0.
  SelectLookUpTable(remembered);
  return 0;
}
