/*
 * Builds the object graph of one PDF document and writes it out as a file. The constructor makes
 * the catalog, page tree, info dictionary and trailer and becomes the thread's current context;
 * pages, patterns and opacity states are then added as they are used. Generate completes the
 * resources, settles identifier and encryption, and prints the numbered objects followed by a
 * cross-reference table or stream. Objects are owned by FObjects, while FIndirects gives them
 * their numbers. A document with a fixed moment takes its identifier and keys from its content,
 * which is why those steps wait for Generate.
 */
#include <folium/pdf/context.h>

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/fonts/font_manager.h>
#include <folium/pdf/page.h>
#include <folium/platform/stream.h>

#include "core/number_text.h"
#include "pdf/structure.h"
#include "security/aes_security.h"
#include "security/md5.h"
#include "security/standard_security.h"

namespace folium {
namespace {

// The context being generated on this thread.
thread_local TPdfContext* gCurrent = nullptr;

// 16 unpredictable bytes per document from the kernel's random source.
std::string RandomFileId() {
  std::string id(16, '\0');
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
  // continues from what it already has until all 16 bytes are filled.
  while (got < id.size()) {
    const ssize_t n = getrandom(id.data() + got, id.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EFolium(TErrorCode::kSystem, "Cannot obtain random bytes for the file identifier");
    got += static_cast<size_t>(n);
  }
  return id;
}

TPdfDateTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  long westOfUt = 0;
  {
    // tzset rewrites the C library's time zone globals, which `timezone` then
    // reads: documents dated on several threads at once take turns.
    static std::mutex zoneLock;
    const std::lock_guard lock(zoneLock);
    tzset();
    localtime_r(&now, &tm);
    westOfUt = timezone;
  }
  TPdfDateTime t;
  // The C library counts years from 1900 and months from 0, while TPdfDateTime holds calendar
  // values: 124 and 0 become 2024 and 1.
  t.Year = tm.tm_year + 1900;
  t.Month = tm.tm_mon + 1;
  t.Day = tm.tm_mday;
  t.Hour = tm.tm_hour;
  t.Minute = tm.tm_min;
  t.Second = tm.tm_sec;
  // The standard-time bias in minutes (UT = local + bias): `timezone` holds
  // seconds west of UT for standard time, daylight saving left out.
  t.Bias = static_cast<int32_t>(westOfUt / 60);
  return t;
}

// Pads with zeros on the left but never shortens: Zero(7, 2) gives "07" and Zero(123, 2) stays
// "123". A minus sign would end up behind the zeros, so PdfDateText makes the bias positive before
// it calls this.
std::string Zero(int32_t v, size_t digits) {
  std::string s = IntToAnsiStr(v);
  if (s.size() < digits) s.insert(0, digits - s.size(), '0');
  return s;
}

}  // namespace

TPdfContext* PdfContext() noexcept { return gCurrent; }

TPdfDateTime PdfDateTimeFromEpoch(int64_t epoch) {
  if (epoch < 0 || epoch > kLastPdfEpoch)
    throw EFolium(TErrorCode::kInvalidArgument, "The document's moment must lie from 0 to " +
                                                    std::to_string(kLastPdfEpoch) +
                                                    " seconds after 1970-01-01 00:00:00 UTC, not " +
                                                    std::to_string(epoch));
  using namespace std::chrono;
  // Splitting off whole days leaves the time of day as the remainder. For 86461 the day is
  // 1970-01-02 and the 61 seconds left over give 00:01:01. No time zone enters into it, hence the
  // Utc mark.
  const sys_seconds moment{seconds(epoch)};
  const sys_days day = floor<days>(moment);
  const year_month_day date(day);
  const hh_mm_ss time(moment - day);
  TPdfDateTime t;
  t.Year = static_cast<int32_t>(date.year());
  t.Month = static_cast<int32_t>(static_cast<unsigned>(date.month()));
  t.Day = static_cast<int32_t>(static_cast<unsigned>(date.day()));
  t.Hour = static_cast<int32_t>(time.hours().count());
  t.Minute = static_cast<int32_t>(time.minutes().count());
  t.Second = static_cast<int32_t>(time.seconds().count());
  t.Utc = true;
  return t;
}

std::optional<int64_t> SourceDateEpoch() {
  const char* value = std::getenv("SOURCE_DATE_EPOCH");
  // A variable that is set but empty counts as not set, while any other text that is not a number
  // in range throws instead of falling back to the clock.
  if (value == nullptr || *value == '\0') return std::nullopt;
  const std::string_view text(value);
  int64_t epoch = 0;
  // Twelve digits at most keep the sum below 10^12, far from overflowing int64_t. Once a character
  // fails the test, valid stays false and nothing more is added, so longer text cannot overflow it
  // either. A sign or a space is refused like any other non-digit.
  bool valid = text.size() <= 12;
  for (const char c : text) {
    valid = valid && c >= '0' && c <= '9';
    if (valid) epoch = epoch * 10 + (c - '0');
  }
  if (!valid || epoch > kLastPdfEpoch)
    throw EFolium(TErrorCode::kInvalidArgument,
                  "SOURCE_DATE_EPOCH must be a decimal count of seconds since 1970-01-01 00:00:00 UTC, from 0 to " +
                      std::to_string(kLastPdfEpoch) + "; it is \"" + std::string(text.substr(0, 40)) + "\"");
  return epoch;
}

// The result opens with "(" and has no closing one, like the other string bodies made here. Bias
// is UT minus local time, so its sign is the reverse of the one written: -60 gives +01'00' and 210
// gives -03'30'. A bias of zero is written as -00'00', and a Utc moment ends in Z without reading
// Bias.
std::string PdfDateText(const TPdfDateTime& t) {
  std::string s = "(D:" + Zero(t.Year, 4) + Zero(t.Month, 2) + Zero(t.Day, 2) + Zero(t.Hour, 2) +
                  Zero(t.Minute, 2) + Zero(t.Second, 2);
  if (t.Utc) return s + "Z";
  int32_t b = t.Bias;
  if (b < 0) {
    s += '+';
    b = -b;
  } else {
    s += '-';
  }
  s += Zero(b / 60, 2) + "'" + Zero(b % 60, 2) + "'";
  return s;
}

namespace {

// AES-256 hashes SASLprep-ed UTF-8; RC4 the bytes of the 8-bit code page.
std::string HandlerPassword(int32_t KeyLength, std::u16string_view password) {
  // Without encryption the passwords are never used, so they are not converted, and text that
  // would not convert cannot make the constructor fail.
  if (KeyLength == 0) return {};
  return KeyLength == 256 ? PrepareAesPassword(password) : PasswordToAnsi(password);
}

}  // namespace

// AES-256 needs Unicode text, so these 8-bit passwords are widened before they are prepared; for
// the other key lengths their bytes are passed on as they are.
TPdfContext::TPdfContext(TStream* stream, int32_t width, int32_t height, int32_t KeyLength, int32_t ACL,
                         std::string_view OwnerPassword, std::string_view UserPassword,
                         const TPdfOptions& options)
    : TPdfContext(stream, width, height, KeyLength, ACL,
                  KeyLength == 256 ? TPasswords{PrepareAesPassword(AnsiToWide(OwnerPassword)),
                                                PrepareAesPassword(AnsiToWide(UserPassword))}
                                   : TPasswords{std::string(OwnerPassword), std::string(UserPassword)},
                  options) {}

TPdfContext::TPdfContext(TStream* stream, int32_t width, int32_t height, int32_t KeyLength, int32_t ACL,
                         std::u16string_view OwnerPassword, std::u16string_view UserPassword,
                         const TPdfOptions& options)
    : TPdfContext(stream, width, height, KeyLength, ACL,
                  TPasswords{HandlerPassword(KeyLength, OwnerPassword), HandlerPassword(KeyLength, UserPassword)},
                  options) {}

TPdfContext::TPdfContext(TStream* stream, int32_t width, int32_t height, int32_t KeyLength, int32_t ACL,
                         const TPasswords& passwords, const TPdfOptions& options)
    : FStream(stream), FOptions(options), FFonts(options.Fonts ? options.Fonts : &FontManager()),
      FPrevious(gCurrent) {
  // Set before the first object is made, with the former context kept in FPrevious. If anything
  // below throws, the destructor does not run for this object, so the catch block has to restore
  // gCurrent itself, or the thread would be left with a dangling pointer.
  gCurrent = this;
  try {
    CheckStandards(KeyLength);
    FPages = NewArray();
    FXObjects = NewArray();
    FPageTree = NewDictionary({"Type", "Pages", "Kids", FPages});
    FCatalog = NewDictionary(
        {"Type", "Catalog", "Pages", FPageTree, "ViewerPreferences", NewDictionary({"FitWindow", "true"})});
    FDocInfo = NewDictionary();

    // A moment of the document's own makes it reproducible; the environment's
    // is asked for only when a source leaves something to it.
    if (FOptions.Epoch) {
      PdfDateTimeFromEpoch(*FOptions.Epoch);  // checks the range
      FEpoch = FOptions.Epoch;
    } else if (!FOptions.FileIdSource || !FOptions.DateSource) {
      FEpoch = SourceDateEpoch();
    }
    // True when the moment is fixed but no source supplies an identifier. The 16 zero bytes then
    // only hold the place in the trailer until SetTrailerId replaces them.
    FContentId = FEpoch && !FOptions.FileIdSource;
    // An identifier from the content is known when Generate writes the trailer.
    FFileId = FOptions.FileIdSource ? FOptions.FileIdSource() : FContentId ? std::string(16, '\0') : RandomFileId();
    if (FFileId.size() != 16) throw EFolium(TErrorCode::kInvalidArgument, "The file identifier must be 16 bytes");
    FTrailer = NewDictionary(
        {"Root", FCatalog, "Info", FDocInfo, "ID", NewArray({"(" + FFileId, "(" + FFileId})});
    FCatalog->GetRef();
    FDocInfo->GetRef();

    // With a fixed moment the keys must be repeatable, so they are derived from the finished
    // content. Length, permissions and passwords are put aside here, and Generate calls
    // SetUpEncryption once the content is complete. Without a fixed moment encryption is set up at
    // once.
    if (KeyLength != 0 && FEpoch)
      FPendingSecurity.reset(new TPendingSecurity{KeyLength, ACL, passwords});
    else if (KeyLength != 0)
      SetUpEncryption(KeyLength, ACL, passwords);
    FPageSize = TPoint{width, height};
    // Each document starts with fresh logical fonts.
    FFonts->Reset();
  } catch (...) {
    gCurrent = FPrevious;
    throw;
  }
}

// Fills FCrypt and FEncryptKey and enters the dictionary in the trailer. It must run after FFileId
// has its final value, since the RC4 keys are calculated from it, and before any string or stream
// is written, since those are encrypted on their way out.
void TPdfContext::SetUpEncryption(int32_t KeyLength, int32_t ACL, const TPasswords& passwords,
                                  std::string_view secret) {
  if (KeyLength == 256) {
    const TAesKeys keys = CalculateAesKeys(passwords.Owner, passwords.User, ACL, secret);
    TPdfDictionary* filter = NewDictionary({"AuthEvent", "DocOpen", "CFM", "AESV3", "Length", 32});
    FCrypt = NewDictionary({"Filter", "Standard", "V", 5, "Length", 256, "R", 6, "P", ACL, "O", "(" + keys.O,
                                     "U", "(" + keys.U, "OE", "(" + keys.OE, "UE", "(" + keys.UE, "Perms",
                                     "(" + keys.Perms, "CF", NewDictionary({"StdCF", filter}), "StmF",
                                     "StdCF", "StrF", "StdCF"});
    // AES-256 belongs to PDF 1.7 with Adobe's extension level 8 (and to PDF 2.0).
    FCatalog->Add("Extensions", NewDictionary(
                                    {"ADBE", NewDictionary({"BaseVersion", "1.7", "ExtensionLevel", 8})}));
    FEncryptKey = keys.Key;
    FAes = true;
  } else {
    // The key length in bytes is held between 5 and 16. A KeyLength of 40 gives n = 5 with V 1 and
    // R 2; 128 gives n = 16 with V 2, R 3 and a Length of 128. Other values are rounded down to
    // whole bytes, and Length reports the size really used.
    int32_t n = KeyLength / 8;
    if (n < 5) n = 5;
    if (n > 16) n = 16;
    const int32_t v = n == 5 ? 1 : 2;
    const int32_t r = v + 1;
    std::string o, u, key;
    CalculateKeys(passwords.Owner, passwords.User, FFileId, ACL, n, o, u, key, r);
    FCrypt = NewDictionary({"Filter", "Standard", "V", v, "Length", n * 8, "R", r, "P", ACL,
                                     "O", "(" + o, "U", "(" + u});
    FEncryptKey = key;
  }
  FCrypt->GetRef();
  FTrailer->Add("Encrypt", FCrypt);
}

std::string TPdfContext::EncryptData(std::string_view data, int32_t objNum) const {
  // The object number matters for RC4 alone; AES-256 uses the one file key for all objects.
  // Without a secret, EncryptAes is called without an IV. With one, each call also advances
  // FIvCount, so the order of calls decides the bytes, even though the method is const.
  if (!FAes) return Encrypt(data, objNum, FEncryptKey);
  if (FAesSecret.empty()) return EncryptAes(data, FEncryptKey);
  // Each IV of its own: the secret under the running count of IVs, in the
  // order the file is written.
  return EncryptAes(data, FEncryptKey, DerivedBytes(FAesSecret, "IV " + std::to_string(FIvCount++), 16));
}

std::string TPdfContext::ContentDigest() const {
  // Objects are hashed in the order they were made, each linked object by
  // its place in that order, so the digest follows content and structure but
  // not the addresses the objects happen to have.
  std::unordered_map<const TPdfObject*, size_t> place;
  place.reserve(FObjects.size());
  for (size_t i = 0; i < FObjects.size(); ++i) place.emplace(FObjects[i].get(), i);
  const auto placeText = [&place](const TPdfObject* obj) {
    const auto found = place.find(obj);
    // A linked object that this context does not own has no place, and is hashed as "-".
    return found == place.end() ? std::string("-") : std::to_string(found->second);
  };
  TSha256 sha;
  // The length in front keeps neighbouring fields apart: "ab" and "c" are hashed as 2:ab1:c, but
  // "a" and "bc" as 1:a2:bc. Without it both pairs would give the same digest.
  const auto field = [&sha](std::string_view bytes) {
    sha.Update(std::to_string(bytes.size()));
    sha.Update(":");
    sha.Update(bytes);
  };
  for (const std::unique_ptr<TPdfObject>& owned : FObjects) {
    const TPdfObject* obj = owned.get();
    if (const auto* dictionary = dynamic_cast<const TPdfDictionary*>(obj)) {
      // A stream is a dictionary as well, so it takes this branch: its letter differs, and its
      // data follows the entries.
      field(dynamic_cast<const TPdfStream*>(obj) ? "S" : "D");
      for (const auto& [key, value] : dictionary->FDict) {
        field(key);
        field(placeText(value));
      }
      if (const auto* stream = dynamic_cast<const TPdfStream*>(obj)) field(stream->GetData());
    } else if (const auto* array = dynamic_cast<const TPdfArray*>(obj)) {
      field("A");
      for (const TPdfObject* item : array->FArray) field(placeText(item));
    } else {
      field("V");
      field(obj->FStringContent);
    }
  }
  return sha.Digest();
}

void TPdfContext::SetTrailerId() {
  // The constructor made the entry an array of two strings.
  for (TPdfObject* item : static_cast<TPdfArray*>(FTrailer->GetItems("ID"))->FArray) item->FStringContent = "(" + FFileId;
}

TPdfContext::~TPdfContext() {
  // The thread's contexts form a stack through FPrevious; one that ends out
  // of turn is taken out of it.
  if (gCurrent == this) {
    gCurrent = FPrevious;
    return;
  }
  // With contexts A, B and C begun in that order and C current, ending B makes C's FPrevious point
  // to A. Without this, the end of C would make the destroyed B current.
  for (TPdfContext* c = gCurrent; c != nullptr; c = c->FPrevious) {
    if (c->FPrevious == this) {
      c->FPrevious = FPrevious;
      break;
    }
  }
}

TPdfObject* TPdfContext::NewName(std::string_view name) {
  std::string body = "/";
  body.reserve(name.size() + 1);
  for (const char c : name) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed. Those bytes,
    // controls, spaces and the delimiters are written as # and two hex digits: "A B" becomes
    // /A#20B, and # itself becomes #23.
    const auto b = static_cast<uint8_t>(c);
    const bool delimiter = std::string_view("#()<>[]{}/%").find(c) != std::string_view::npos;
    if (b < 0x21 || b > 0x7E || delimiter)
      body += "#" + IntToAnsiHex(b, 2);
    else
      body += c;
  }
  return TPdfObject::NewValue(*this, std::move(body));
}

// The bytes are taken over as they are, without escaping. The leading parenthesis marks the value
// as a string, and no closing one is added here.
TPdfObject* TPdfContext::NewString(std::string_view bytes) {
  std::string body = "(";
  body += bytes;
  return TPdfObject::NewValue(*this, std::move(body));
}

TPdfObject* TPdfContext::NewText(std::u16string_view text) { return TPdfObject::NewValue(*this, PdfTextBody(text)); }

TPdfObject* TPdfContext::NewInteger(int32_t value) { return TPdfObject::NewValue(*this, IntToAnsiStr(value)); }

TPdfObject* TPdfContext::NewReal(double value) {
  return TPdfObject::NewValue(*this, FloatToAnsiStr(static_cast<long double>(value)));
}

TPdfObject* TPdfContext::NewBoolean(bool value) { return TPdfObject::NewValue(*this, value ? "true" : "false"); }

TPdfArray* TPdfContext::NewArray(std::initializer_list<TPdfArg> items) {
  TPdfArray* array = New<TPdfArray>();
  array->Add(items);
  return array;
}

TPdfDictionary* TPdfContext::NewDictionary(std::initializer_list<TPdfArg> entries) {
  TPdfDictionary* dictionary = New<TPdfDictionary>();
  dictionary->Add(entries);
  return dictionary;
}

TPdfStream* TPdfContext::NewStream(std::initializer_list<TPdfArg> entries) {
  TPdfStream* stream = New<TPdfStream>();
  stream->Add(entries);
  return stream;
}

// The context owns its objects from here on, so the plain pointers held in dictionaries, arrays
// and FIndirects are valid as long as the context lives. The order of FObjects also enters
// ContentDigest.
void TPdfContext::AddObj(std::unique_ptr<TPdfObject> obj) { FObjects.push_back(std::move(obj)); }

int32_t TPdfContext::AddRef(TPdfObject* obj) {
  // An object that already has a number in this context keeps it. Otherwise its number is its
  // position in FIndirects counted from 1, so object 3 is found at index 2. Entries must therefore
  // never be removed or reordered.
  if (obj->GetRefID() != 0 && obj->GetContext() == this) return obj->GetRefID();
  FIndirects.push_back(obj);
  return static_cast<int32_t>(FIndirects.size());
}

void TPdfContext::Write(std::string_view value) {
  if (value.empty()) return;
  FStream->WriteBuffer(value.data(), static_cast<int64_t>(value.size()));
  // While FOutputDigest exists it sees every byte written, in order. Output that must not count
  // has to be written while it is set aside, as Generate does around PackObjects.
  if (FOutputDigest) FOutputDigest->Update(value);
}

void TPdfContext::Writeln(std::string_view value) {
  Write(value);
  Write("\n");
}

TPdfPage* TPdfContext::AddPage() { return AddPage(FPageSize); }

TPdfPage* TPdfContext::AddPage(TPoint size) {
  FCurContent = New<TPdfPage>(size);
  // The previous page's word count serves as the estimate for this one, to save regrowing the
  // list.
  if (!FPageContents.empty()) FCurContent->ReserveWords(FPageContents.back()->GetWords().size());
  FPageContents.push_back(FCurContent);
  FCurPage = NewDictionary({"Type", "Page", "Parent", FPageTree, "Contents", FCurContent});
  FPages->Add(FCurPage);
  FCurPage->Add("MediaBox", NewArray({0, 0, size.x, size.y}));
  // A new content stream starts with PDF's default colour, black, so the colour remembered from
  // the previous page no longer holds.
  FCurTextColor = 0;
  if (FStructure) FStructure->StartPage(FCurPage, FCurContent);
  return FCurContent;
}

void TPdfContext::ParkPage() {
  if (FCurContent == nullptr) return;
  // Marked content still open must be closed while the page can still be appended to. The
  // temporary file is created at the first parked page and then shared by those that follow.
  if (FStructure) FStructure->CloseContent();
  if (!FSpill) {
    FSpill.reset(std::tmpfile());
    if (!FSpill)
      throw EFolium(TErrorCode::kFileError, std::string("Cannot create the pages' temporary file: ") + std::strerror(errno));
  }
  FCurContent->Park(FSpill.get());
}

void TPdfContext::MergePageText(TPdfPage& page) {
  TPdfPage* const pages[] = {&page};
  MergeText(FEmbedded, pages);
}

int32_t TPdfContext::PatternNumber(const std::string& key, const std::function<TPdfObject*()>& make) {
  const auto found = FPatternKeys.find(key);
  // A known key returns its number without calling make, so equal patterns share one object.
  // Numbers start at 1 and match the names P1, P2 and so on that Generate puts in the resources.
  if (found != FPatternKeys.end()) return found->second;
  if (FPatterns == nullptr) FPatterns = NewArray();
  FPatterns->Add(make());
  return FPatternKeys[key] = FPatterns->Count();
}

std::string TPdfContext::OpacityState(double opacity) {
  // States are looked up by the formatted value after clamping, so 1.7 and 1.0 share one state, as
  // do opacities that differ only beyond the digits written. The first one is named GS1, and its
  // value applies to both filling (ca) and stroking (CA).
  const std::string value = FloatToAnsiStr(static_cast<long double>(std::clamp(opacity, 0.0, 1.0)));
  const auto found = FOpacityStates.find(value);
  if (found != FOpacityStates.end()) return found->second;
  if (FExtGStates == nullptr) FExtGStates = NewDictionary();
  std::string name = "GS" + IntToAnsiStr(FExtGStates->Count() + 1);
  FExtGStates->Add(name, NewDictionary({"Type", "ExtGState", "ca", TPdfObject::NewValue(*this, value), "CA", TPdfObject::NewValue(*this, value)}));
  return FOpacityStates[value] = name;
}

void TPdfContext::SetDocInfo(std::string_view Producer, std::string_view Creator, std::string_view Title,
                             std::string_view Author, std::string_view Subject, std::string_view Keywords) {
  SetDocInfo(AnsiToWide(Producer), AnsiToWide(Creator), AnsiToWide(Title), AnsiToWide(Author),
             AnsiToWide(Subject), AnsiToWide(Keywords));
}

void TPdfContext::SetDocInfo(std::u16string_view Producer, std::u16string_view Creator, std::u16string_view Title,
                             std::u16string_view Author, std::u16string_view Subject,
                             std::u16string_view Keywords) {
  // The date is asked for once, so that CreationDate and ModDate agree even if the clock moves on.
  // It is also kept in FDocDate, beside the unencoded texts in FInfoTexts.
  FDocDate = DocumentDate();
  const std::string date = PdfDateText(*FDocDate);
  FInfoTexts = {{"Producer", std::u16string(Producer)}, {"Creator", std::u16string(Creator)},
                {"Title", std::u16string(Title)},       {"Author", std::u16string(Author)},
                {"Subject", std::u16string(Subject)},   {"Keywords", std::u16string(Keywords)}};
  FDocInfo->Add({"Producer", PdfTextBody(Producer), "Creator", PdfTextBody(Creator), "Title", PdfTextBody(Title),
                 "Author", PdfTextBody(Author), "Subject", PdfTextBody(Subject), "Keywords",
                 PdfTextBody(Keywords), "CreationDate", date, "ModDate", date});
}

std::vector<TPdfContext::TPackedAt> TPdfContext::PackObjects() {
  // Streams of a few hundred objects: a reader that wants one element
  // inflates no more than that.
  constexpr size_t kPerStream = 200;
  std::vector<int32_t> numbers;
  numbers.reserve(FPackable.size());
  // All objects to be packed get their numbers before the first one is printed, so the index and
  // the references between them use final numbers. 401 objects make three streams, of 200, 200 and
  // 1.
  for (TPdfObject* obj : FPackable) numbers.push_back(AddRef(obj));
  TStringStream aside;
  // The objects print into aside; the file's stream comes back however this ends.
  struct TRestore {
    TStream*& Stream;
    TStream* File;
    ~TRestore() { Stream = File; }
  } restore{FStream, FStream};
  FStream = &aside;
  std::vector<TPackedAt> packed;
  for (size_t first = 0; first < numbers.size(); first += kPerStream) {
    const size_t count = std::min(kPerStream, numbers.size() - first);
    std::string index;
    std::vector<int64_t> starts;
    aside.SetSize(0);
    aside.SetPosition(0);
    for (size_t k = 0; k < count; ++k) {
      if (k > 0) Write("\n");
      // Offsets count from the first object's text, not from the start of the stream. If objects
      // 12 and 15 are packed and 12 prints 47 bytes, the newline makes 15 start at 48. The index
      // is then "12 0 15 48" and a newline, 11 bytes, and First is 11.
      starts.push_back(aside.GetPosition());
      FIndirects[static_cast<size_t>(numbers[first + k] - 1)]->PrintFull();
    }
    for (size_t k = 0; k < count; ++k)
      index += IntToAnsiStr(numbers[first + k]) + " " + std::to_string(starts[k]) + (k + 1 < count ? " " : "\n");
    TPdfStream* stream = NewStream({"Type", "ObjStm", "N", static_cast<int32_t>(count), "First",
                                    static_cast<int32_t>(index.size()), "Filter", "FlateDecode"});
    stream->Data() = CompressStr(index + aside.DataString());
    const int32_t number = AddRef(stream);
    for (size_t k = 0; k < count; ++k) {
      const auto at = static_cast<size_t>(numbers[first + k] - 1);
      // The list is indexed by object number minus 1. Slots that stay at stream number 0 mean that
      // the object is written on its own; the list may also be shorter than FIndirects, so callers
      // check its size first.
      if (packed.size() <= at) packed.resize(at + 1);
      packed[at] = TPackedAt{number, static_cast<int32_t>(k)};
    }
  }
  return packed;
}

void TPdfContext::WriteXrefStream(const std::vector<int64_t>& offsets, const std::vector<TPackedAt>& packed,
                                  int64_t startxref) {
  TPdfStream* xref = NewStream();
  const int32_t number = AddRef(xref);
  // The stream describes itself too: its number is the highest one, and the extra 1 is for entry
  // 0, the head of the free list.
  const int32_t size = number + 1;
  // Each entry: a type byte, four bytes of offset or object stream number,
  // two of generation or index (W [1 4 2]).
  std::string entries;
  entries.reserve(7 * static_cast<size_t>(size));
  const auto entry = [&entries](int type, int64_t field, int32_t second) {
    entries += static_cast<char>(type);
    // The high byte goes first: an object at offset 0x1234 becomes 01 00 00 12 34 00 00.
    for (int shift = 24; shift >= 0; shift -= 8) entries += static_cast<char>((field >> shift) & 0xFF);
    entries += static_cast<char>((second >> 8) & 0xFF);
    entries += static_cast<char>(second & 0xFF);
  };
  entry(0, 0, 65535);
  for (size_t i = 0; i + 1 < static_cast<size_t>(size); ++i) {
    if (i < packed.size() && packed[i].Stream != 0)
      entry(2, packed[i].Stream, packed[i].Index);
    else
      entry(1, i < offsets.size() ? offsets[i] : startxref, 0);
  }
  // The digest ends before this object is written, because the identifier is part of the object
  // and cannot cover itself.
  if (FOutputDigest) {
    FFileId = FOutputDigest->Digest();
    FOutputDigest.reset();
    SetTrailerId();
  }
  xref->Add({"Type", "XRef", "Size", size});
  // A cross-reference stream replaces the trailer, so Root, Info and ID must be found in its
  // dictionary.
  for (const auto& [key, value] : FTrailer->FDict) xref->Add(key, value);
  xref->Add({"W", NewArray({1, 4, 2}), "Filter", "FlateDecode"});
  xref->Data() = CompressStr(entries);
  const bool archival = FLevel.Part != 0 || FUniversalAccess;
  Write(IntToAnsiStr(number) + (archival ? " 0 obj\n" : " 0 obj "));
  xref->PrintFull();
  Writeln(archival ? "\nendobj" : " endobj");
  Writeln("startxref");
  Writeln(std::to_string(startxref));
  Writeln("%%EOF");
}

TPdfDateTime TPdfContext::DocumentDate() const {
  // A date source comes first, then the fixed moment, and the local clock only if neither is
  // there.
  return FOptions.DateSource ? FOptions.DateSource() : FEpoch ? PdfDateTimeFromEpoch(*FEpoch) : LocalNow();
}

void TPdfContext::Generate(bool AEmbedded) {
  FEmbedded = AEmbedded;
  // Whatever the stream held before is discarded, so that offsets count from the start of the
  // file.
  FStream->SetPosition(0);
  FStream->SetSize(0);
  FPageTree->Add("Count", NewInteger(FPages->Count()));
  CountContents(dynamic_cast<TPdfDictionary*>(FCatalog->GetItems("Outlines")));

  TPdfDictionary* resources = NewDictionary({"ProcSet", NewArray({"PDF", "Text", "ImageC"})});
  // Pages inherit these resources from the page tree, so a name such as X1 or GS1 means the same
  // on every page.
  FPageTree->Add("Resources", resources);

  // Fonts are written for documents that show text; the registry's reset
  // records a space in the default font even when no word is ever drawn.
  bool hasWords = false;
  for (const TPdfPage* page : FPageContents) hasWords = hasWords || page->HasWords();
  if (hasWords) WriteFontResources(resources, AEmbedded);

  if (FXObjects->Count() > 0) {
    TPdfDictionary* xobjects = NewDictionary();
    for (int32_t i = 0; i < FXObjects->Count(); ++i)
      xobjects->Add("X" + IntToAnsiStr(i + 1), FXObjects->GetItems(i));
    resources->Add("XObject", xobjects);
  }
  if (FPatterns != nullptr) {
    TPdfDictionary* patterns = NewDictionary();
    for (int32_t i = 0; i < FPatterns->Count(); ++i)
      patterns->Add("P" + IntToAnsiStr(i + 1), FPatterns->GetItems(i));
    resources->Add("Pattern", patterns);
  }

  if (FExtGStates != nullptr) resources->Add("ExtGState", FExtGStates);

  // A protected reproducible document's key comes from its whole content:
  // its parked pages come back before anything is written.
  if (FPendingSecurity)
    for (TPdfPage* page : FPageContents) page->Unpark();
  // Content and objects must be complete after these steps: ContentDigest below reads them, and
  // anything added later would not influence the identifier or the keys.
  if (FStructure) FStructure->CloseContent();
  MergeText(AEmbedded, FPageContents);
  WriteStructure(AEmbedded);
  WriteStandards(resources, AEmbedded);

  if (FPendingSecurity) {
    // A reproducible protected document: the file identifier (which RC4 keys
    // depend on) and the AES-256 secret come from the content as it stands
    // now, before a byte is written, since strings and streams are encrypted
    // as they go out. The identifier carries the digest, the key length and
    // P, never the passwords; the secret is keyed with the passwords.
    const TPendingSecurity pending = *FPendingSecurity;
    FPendingSecurity.reset();
    const std::string content = ContentDigest();
    if (FContentId) {
      TMD5 md5;
      md5.Update(content);
      md5.Update(std::to_string(pending.KeyLength) + "/" + std::to_string(pending.ACL));
      FFileId = md5.Digest();
      // The identifier has to be in place before SetUpEncryption, which calculates the RC4 keys
      // from it.
      SetTrailerId();
    }
    if (pending.KeyLength == 256)
      FAesSecret = AesSecret(pending.Passwords.Owner, pending.Passwords.User, content, pending.ACL);
    SetUpEncryption(pending.KeyLength, pending.ACL, pending.Passwords, FAesSecret);
  } else if (FContentId && FCrypt == nullptr) {
    // Unprotected: the identifier is the MD5 of every byte before the trailer.
    FOutputDigest = std::make_unique<TMD5>();
  }

  // Object streams (a protected document has none) and cross-reference streams came with PDF 1.5.
  const bool packing = !FPackable.empty() && FCrypt == nullptr && GetEncryptKey().empty();
  std::vector<TPackedAt> packed;
  if (packing) {
    // Printed aside: not yet bytes of the file.
    std::unique_ptr<TMD5> digest = std::move(FOutputDigest);
    packed = PackObjects();
    FOutputDigest = std::move(digest);
  }

  // Opacity (graphics states with ca and CA) came with PDF 1.4.
  // Archival documents and attached files (with their relationships) ask for PDF 1.7.
  const bool archival = FLevel.Part != 0 || FUniversalAccess;
  // The first condition that holds decides, from the highest version down: an archival document
  // with opacity is marked 1.7, not 1.4.
  Writeln(FAes || archival || !FAttachments.empty() ? "%PDF-1.7"
          : packing                                 ? "%PDF-1.5"
          : FExtGStates != nullptr                  ? "%PDF-1.4"
                                                    : "%PDF-1.0");
  // Four bytes above 127 in a comment near the top make programs that look at the beginning treat
  // the file as binary.
  Writeln("%\x80\x81\x82\x83");

  if (packing) {
    std::vector<int64_t> offsets;
    offsets.reserve(FIndirects.size());
    for (size_t i = 0; i < FIndirects.size(); ++i) {
      // Packed objects get an entry as well, although it is not used, so that index i always
      // belongs to object i + 1.
      offsets.push_back(FStream->GetPosition());
      if (i < packed.size() && packed[i].Stream != 0) continue;
      Write(IntToAnsiStr(static_cast<int32_t>(i + 1)) + (archival ? " 0 obj\n" : " 0 obj "));
      FIndirects[i]->PrintFull();
      Writeln(archival ? "\nendobj" : " endobj");
    }
    WriteXrefStream(offsets, packed, FStream->GetPosition());
    return;
  }

  // One forward pass: the cross-reference entries are collected while the
  // objects go out. Printing may number further objects, so the count is
  // read afresh on every round.
  std::string xref = "0000000000 65535 f \n";
  xref.reserve(20 * (FIndirects.size() + 1));
  for (size_t i = 0; i < FIndirects.size(); ++i) {
    const int64_t pos = FStream->GetPosition();
    std::string entry = std::to_string(pos);
    // An entry must be exactly 20 bytes, as readers find it by multiplication: ten digits of
    // offset, then ten characters. Position 1234 gives 0000001234 00000 n, a space and a newline.
    if (entry.size() < 10) entry.insert(0, 10 - entry.size(), '0');
    xref += entry.substr(entry.size() - 10);
    xref += " 00000 n \n";
    // An archival document puts the keywords of an object on lines of their own.
    Write(IntToAnsiStr(static_cast<int32_t>(i + 1)) + (archival ? " 0 obj\n" : " 0 obj "));
    FIndirects[i]->PrintFull();
    Writeln(archival ? "\nendobj" : " endobj");
  }

  const int64_t startxref = FStream->GetPosition();
  // Taken after the loop, since printing may have added objects; the 1 is for the free entry at
  // the top of the table.
  const int32_t size = static_cast<int32_t>(FIndirects.size()) + 1;
  Writeln("xref\n0 " + IntToAnsiStr(size));
  Write(xref);
  // The table is still part of the digest, but the trailer is not, since it carries the
  // identifier. The new value must be set before PrintFull writes it.
  if (FOutputDigest) {
    FFileId = FOutputDigest->Digest();
    FOutputDigest.reset();
    SetTrailerId();
  }
  Writeln("trailer");
  FTrailer->Add("Size", NewInteger(size));
  FTrailer->PrintFull();
  Writeln("");
  Writeln("startxref");
  Writeln(std::to_string(startxref));
  Writeln("%%EOF");
}

}  // namespace folium
