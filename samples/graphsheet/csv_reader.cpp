#include "csv_reader.h"

#include <cstdint>

namespace graphsheet {

namespace {

[[noreturn]] void Fail(int line, const std::string& problem) {
  throw ECsvError("line " + std::to_string(line) + ": " + problem);
}

// Length of the well-formed UTF-8 sequence at text[at], or 0.
size_t Utf8Length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t b = byte(at);
  if (b < 0x80) return 1;
  size_t n = 0;
  uint32_t c = 0;
  if (b >= 0xC2 && b <= 0xDF) n = 2, c = b & 0x1F;
  else if (b >= 0xE0 && b <= 0xEF) n = 3, c = b & 0x0F;
  else if (b >= 0xF0 && b <= 0xF4) n = 4, c = b & 0x07;
  else return 0;
  if (text.size() - at < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF.
  if ((n == 3 && c < 0x800) || (n == 4 && c < 0x10000) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

TCsvCursor::TCsvCursor(std::string_view text) : FText(text) {
  if (FText.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;
}

bool TCsvCursor::Next(TCsvRecord& record) {
  // Empty lines are no records.
  while (FPos < FText.size() && AtLineEnd()) SkipLineEnd();
  if (FPos >= FText.size()) return false;
  record.Line = FLine;
  record.Fields.clear();
  for (;;) {
    record.Fields.push_back(Field());
    if (FPos < FText.size() && FText[FPos] == ',') {
      ++FPos;
      continue;
    }
    break;  // the record ends at a line end or at the end of the text
  }
  if (FPos < FText.size()) SkipLineEnd();
  return true;
}

bool TCsvCursor::AtLineEnd() const { return FText[FPos] == '\r' || FText[FPos] == '\n'; }

// CR LF, LF or CR.
void TCsvCursor::SkipLineEnd() {
  if (FText[FPos] == '\r' && FPos + 1 < FText.size() && FText[FPos + 1] == '\n') ++FPos;
  ++FPos;
  ++FLine;
}

// Appends the character at FPos (a whole UTF-8 sequence) to field.
void TCsvCursor::Take(std::string& field) {
  const size_t n = Utf8Length(FText, FPos);
  if (n == 0) Fail(FLine, "the text is not UTF-8");
  field.append(FText.substr(FPos, n));
  FPos += n;
}

std::string TCsvCursor::Field() {
  std::string field;
  if (FPos < FText.size() && FText[FPos] == '"') return Quoted();
  // Unquoted: up to the next comma or line end. A quote inside is kept as it is.
  while (FPos < FText.size() && FText[FPos] != ',' && !AtLineEnd()) Take(field);
  return field;
}

std::string TCsvCursor::Quoted() {
  const int start = FLine;
  std::string field;
  ++FPos;  // the opening quote
  for (;;) {
    if (FPos >= FText.size()) Fail(start, "a quoted field has no closing quote");
    const char c = FText[FPos];
    if (c == '"') {
      if (FPos + 1 < FText.size() && FText[FPos + 1] == '"') {
        field += '"';
        FPos += 2;
        continue;
      }
      ++FPos;
      break;
    }
    if (c == '\r' || c == '\n') {
      // A line break inside the field is kept as LF, whichever form it had.
      SkipLineEnd();
      field += '\n';
      continue;
    }
    Take(field);
  }
  if (FPos < FText.size() && FText[FPos] != ',' && !AtLineEnd())
    Fail(FLine, "text follows the closing quote of a field");
  return field;
}

std::vector<TCsvRecord> ReadCsv(std::string_view text) {
  std::vector<TCsvRecord> records;
  TCsvCursor cursor(text);
  TCsvRecord record;
  while (cursor.Next(record)) records.push_back(std::move(record));
  return records;
}

}  // namespace graphsheet
