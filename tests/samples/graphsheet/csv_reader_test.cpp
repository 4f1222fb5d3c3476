/*
 * Feeds short texts to ReadCsv and TCsvCursor and compares the fields, line numbers, byte offsets
 * and error messages that come back. ReadCsv takes a whole text and returns its records at once,
 * while the cursor hands them out through one record object that the caller reuses. The tests
 * share no state, and good and malformed texts are kept in separate tables.
 */
#include "csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace graphsheet {
namespace {

using TRows = std::vector<std::vector<std::string>>;

// Drops the line numbers, so that expected rows can be written as plain nested lists.
TRows Fields(const std::vector<TCsvRecord>& records) {
  TRows rows;
  for (const auto& r : records) rows.push_back(r.Fields);
  return rows;
}

struct TCase {
  const char* Name;
  std::string Text;
  TRows Rows;
};

TEST(CsvReader, ReadsWhatTheFormatAllows) {
  const TCase cases[] = {
      {"plain, CR LF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"LF, CR and no final line end", "a,b\n1,2\r3,4", {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
      {"empty fields", ",x,\r\n", {{"", "x", ""}}},
      {"quoted comma", "\"Korea, South\",1\r\n", {{"Korea, South", "1"}}},
      {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\r\n", {{"say \"hi\"", "\""}}},
      {"line breaks inside quotes become LF", "\"two\r\nlines\",\"and\rthree\nmore\"\r\nz\r\n",
       {{"two\nlines", "and\nthree\nmore"}, {"z"}}},
      {"empty quoted field", "\"\",a\r\n", {{"", "a"}}},
      {"quote inside an unquoted field kept", "5'11\",x\r\n", {{"5'11\"", "x"}}},
      {"byte-order mark and UTF-8", "\xEF\xBB\xBFName\r\nC\xC3\xB4te \xE2\x82\xAC \xF0\x9F\x8C\x8D\r\n",
       {{"Name"}, {"C\xC3\xB4te \xE2\x82\xAC \xF0\x9F\x8C\x8D"}}},
      {"empty lines are no records", "\r\na\r\n\r\n\nb\r\n\r\n", {{"a"}, {"b"}}},
      {"nothing", "", {}},
      {"a comma at the very end", "a,", {{"a", ""}}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Fields(ReadCsv(c.Text)), c.Rows) << c.Name;
}

TEST(CsvReader, RecordsKnowTheLineTheyStartOn) {
  const auto records = ReadCsv("h\r\n\"a\r\nb\"\r\n\r\nc\r\n");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Line, 1);
  EXPECT_EQ(records[1].Line, 2);
  EXPECT_EQ(records[2].Line, 5);
}

// One record at a time: each as ReadCsv gives it, the offset just past its
// line end, and a fault only once the cursor reaches it.
TEST(CsvReader, CursorReadsOneRecordAtATime) {
  // Offsets count bytes from the start of the text, byte-order mark included: 3 for the mark, 3
  // for "h,i" and 2 for CR LF make 8. The blank line takes it to 10, the nine bytes of the quoted
  // record to 19, and "d" with its LF to 21.
  const std::string text = "\xEF\xBB\xBFh,i\r\n\r\n\"a\r\nb\",c\nd\n\"open";
  TCsvCursor cursor(text);
  TCsvRecord record;
  const struct {
    std::vector<std::string> Fields;
    int Line;
    size_t Offset;
  } expected[] = {{{"h", "i"}, 1, 8}, {{"a\nb", "c"}, 3, 19}, {{"d"}, 5, 21}};
  for (const auto& e : expected) {
    ASSERT_TRUE(cursor.Next(record));
    EXPECT_EQ(record.Fields, e.Fields);
    EXPECT_EQ(record.Line, e.Line);
    EXPECT_EQ(cursor.Offset(), e.Offset);
  }
  // The unclosed quote belongs to the fourth record, so the three good ones before it had to come
  // out first.
  EXPECT_THROW(cursor.Next(record), ECsvError);
  // Line ends alone hold no record: Next returns false instead of filling in an empty one.
  TCsvCursor empty("\r\n\n");
  EXPECT_FALSE(empty.Next(record));
}

TEST(CsvReader, MalformedTextNamesTheLine) {
  const struct {
    std::string Text;
    const char* Message;
  } cases[] = {
      {"a\r\n\"open\r\nfield", "line 2: a quoted field has no closing quote"},
      {"a\r\nb\r\n\"x\"y,1\r\n", "line 3: text follows the closing quote of a field"},
      {"a\r\nLatin-1 \xF4\r\n", "line 2: the text is not UTF-8"},
      {"\xC0\xAF", "line 1: the text is not UTF-8"},          // an overlong "/"
      {"\xED\xA0\x80", "line 1: the text is not UTF-8"},      // a surrogate
      {"ok,\xE2\x82", "line 1: the text is not UTF-8"},       // cut short at the end
      {"\"\xF0\x9F\x8C\"", "line 1: the text is not UTF-8"},  // cut short before a quote
  };
  for (const auto& c : cases) {
    try {
      ReadCsv(c.Text);
      ADD_FAILURE() << "no error for " << c.Message;
    } catch (const ECsvError& e) {
      EXPECT_EQ(e.Code(), folium::TErrorCode::kMalformedInput) << c.Message;
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

}  // namespace
}  // namespace graphsheet
