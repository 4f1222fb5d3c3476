/*
 * Builds the tree of PDF values in memory and writes it out as PDF syntax. Values are made from
 * typed arguments, gathered in arrays and dictionaries, and handed to a document context that
 * takes ownership, so the containers hold plain pointers. On output a container asks each child to
 * print itself, and the child writes either its full text or a reference to its number. Parent
 * links, set when a value is added, later tell an encrypted string which numbered object's key
 * applies. Streams collect their data first and settle compression, encryption and length when
 * they are printed.
 */
#include <folium/pdf/object.h>

#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/pdf/context.h>

#include "core/number_text.h"
#include "security/standard_security.h"

namespace folium {

// The default handler drops its messages; assigning another procedure to the pointer below makes
// them visible.
void _debug(std::string_view, TPdfArgs) {}
TDebugProc debug = _debug;

namespace {

// Bytes of a string value go out in hexadecimal when any is a control
// character or lies above 0x7F.
bool NeedsHex(std::string_view bytes) noexcept {
  for (char c : bytes) {
    // Plain char may be signed, and a byte such as 0xE9 would then compare as negative and count
    // as a control character.
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x20 || b > 0x7F) return true;
  }
  return false;
}

// The stored form of a value given as text: a string when it begins with
// "(", a boolean for "true" and "false", a name otherwise.
std::string ValueBody(std::string_view text) {
  // The leading "(" only marks a string and has no closing partner: "(Hi" prints as (Hi), while
  // "Page" becomes the name /Page.
  if ((!text.empty() && text[0] == '(') || text == "true" || text == "false") return std::string(text);
  std::string body = "/";
  body += text;
  return body;
}

}  // namespace

// Returns the marked form that PrintFull expects, so a text reading "true" stays a string.
// Printable ASCII is kept byte for byte; one character outside it turns the whole text into
// big-endian UTF-16 behind a byte order mark. An empty text gives just "(", which prints as an
// empty string.
std::string PdfTextBody(std::u16string_view text) {
  bool ascii = true;
  for (char16_t ch : text) ascii = ascii && ch >= 0x20 && ch <= 0x7E;
  std::string body = "(";
  if (ascii) {
    body.append(text.begin(), text.end());
    return body;
  }
  body.reserve(2 * text.size() + 3);
  body += "\xFE\xFF";
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t ch = text[i];
    // An unpaired surrogate is no character: it becomes the replacement character.
    const bool high = ch >= 0xD800 && ch <= 0xDBFF;
    const bool low = ch >= 0xDC00 && ch <= 0xDFFF;
    // Of a valid pair the high unit is written here and the low one by the shared lines below:
    // D83D DE00 gives the bytes D8 3D DE 00.
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      body += static_cast<char>(ch >> 8);
      body += static_cast<char>(ch & 0xFF);
      ch = text[++i];
    } else if (high || low) {
      ch = 0xFFFD;
    }
    body += static_cast<char>(ch >> 8);
    body += static_cast<char>(ch & 0xFF);
  }
  return body;
}

// --- TPdfObject

TPdfObject::~TPdfObject() = default;

// The Create functions without a context argument depend on a current context and throw when none
// is set.
TPdfContext& TPdfObject::RequireContext() {
  TPdfContext* context = PdfContext();
  if (context == nullptr) Fatal("Default pdf context is not specified");
  return *context;
}

void TPdfObject::Register(TPdfContext* context, std::unique_ptr<TPdfObject> obj) {
  context->AddObj(std::move(obj));
}

TPdfObject* TPdfObject::NewValue(TPdfContext& context, std::string body) {
  TPdfObject* obj = New<TPdfObject>(context);
  obj->FStringContent = std::move(body);
  return obj;
}

void TPdfObject::Fatal(std::string_view msg) {
  throw EFolium(TErrorCode::kMisuse, "Internal error: " + std::string(msg));
}

TPdfObject* TPdfObject::Create() { return New<TPdfObject>(RequireContext()); }

TPdfObject* TPdfObject::Create(std::string_view text) { return NewValue(RequireContext(), ValueBody(text)); }

TPdfObject* TPdfObject::CreateText(std::u16string_view text) { return NewValue(RequireContext(), PdfTextBody(text)); }

TPdfObject* TPdfObject::Create(int32_t value) { return NewValue(RequireContext(), IntToAnsiStr(value)); }

TPdfObject* TPdfObject::Create(long double value) { return NewValue(RequireContext(), FloatToAnsiStr(value)); }

void TPdfObject::Write(std::string_view bytes) { FContext->Write(bytes); }

void TPdfObject::Print() {
  // An unnumbered object is written in place wherever it occurs; once it has a number, each later
  // mention is a reference.
  if (FRefID != 0)
    PrintRef();
  else
    PrintFull();
}

std::string TPdfObject::GetRef() {
  // Numbers are given on the first request and then kept, so all references to an object agree.
  if (FRefID == 0) FRefID = FContext->AddRef(this);
  return IntToAnsiStr(FRefID);
}

void TPdfObject::PrintRef() {
  std::string ref = GetRef();
  ref += " 0 R";
  Write(ref);
}

void TPdfObject::PrintFull() {
  if (FStringContent.empty()) Fatal("Print body was not defined");
  // Names, numbers and booleans go out as stored; only strings are encrypted and escaped.
  if (FStringContent[0] != '(') {
    Write(FStringContent);
    return;
  }
  std::string bytes = FStringContent.substr(1);
  if (!FContext->GetEncryptKey().empty()) {
    // A string is encrypted with the number of the nearest numbered object
    // that holds it; strings of the encryption dictionary and of the trailer
    // (the file identifier) have none and stay as they are.
    const TPdfObject* owner = this;
    while (owner != nullptr && (owner->FRefID == 0 || owner == FContext->GetCrypt())) owner = owner->FParent;
    // A string in an unnumbered array inside object 7 is encrypted with 7, since a reader derives
    // the key from the object it is reading.
    if (owner != nullptr) {
      bytes = FContext->EncryptData(bytes, owner->FRefID);
    } else {
      const TPdfArg arg(bytes);
      debug("uncr %s", TPdfArgs(&arg, 1));
    }
  }
  std::string out;
  // Decided after encryption, because the encrypted bytes are the ones that must fit the chosen
  // notation.
  if (NeedsHex(bytes)) {
    out.reserve(bytes.size() * 2 + 2);
    out += '<';
    static const char kHex[] = "0123456789ABCDEF";
    for (char c : bytes) {
      const auto b = static_cast<uint8_t>(c);
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
    out += '>';
  } else {
    out.reserve(bytes.size() + 8);
    out += '(';
    for (char c : bytes) {
      // Unescaped, these three would end the string early, unbalance it or start an escape
      // sequence: a(b goes out as (a\(b).
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    out += ')';
  }
  Write(out);
}

// Turns one argument into an object and returns false for a kind it doesn't take, leaving the
// error message to the caller. A null object throws instead. Existing objects are passed through,
// not copied.
bool TPdfObject::ArgToObject(TPdfContext& context, const TPdfArg& arg, bool allowReal, TPdfObject*& obj) {
  switch (arg.VType) {
    case vtInteger:
      obj = NewValue(context, IntToAnsiStr(arg.VInteger));
      return true;
    case vtExtended:
      if (!allowReal) return false;
      obj = NewValue(context, FloatToAnsiStr(arg.VExtended));
      return true;
    case vtObject:
      if (arg.VObject == nullptr) throw EInvalidCast();
      obj = arg.VObject;
      return true;
    case vtWideChar:
      // Wide text is reduced to the ANSI code page here; CreateText is the way to keep it as
      // Unicode.
      obj = NewValue(context, ValueBody(WideToAnsi(std::u16string_view(&arg.VWideChar, 1))));
      return true;
    case vtAnsiString:
      obj = NewValue(context, ValueBody(arg.VAnsiString));
      return true;
    case vtWideString:
    case vtUnicodeString:
      obj = NewValue(context, ValueBody(WideToAnsi(arg.VUnicodeString)));
      return true;
    default:
      return false;
  }
}

// --- TPdfArray

TPdfArray* TPdfArray::Create(std::initializer_list<TPdfArg> list) {
  TPdfArray* arr = New<TPdfArray>(RequireContext());
  arr->Add(list);
  return arr;
}

void TPdfArray::Add(TPdfObject* obj) {
  if (obj == nullptr) throw EInvalidCast();
  FArray.push_back(obj);
  obj->SetParent(this);
}

void TPdfArray::Add(TPdfArgs list) {
  for (const TPdfArg& arg : list) {
    // Items are added one at a time, so those before a rejected argument stay in the array.
    TPdfObject* obj = nullptr;
    if (!ArgToObject(*GetContext(), arg, true, obj)) Fatal("Unknown type " + IntToAnsiStr(arg.VType) + " in open array");
    Add(obj);
  }
}

TPdfObject* TPdfArray::GetItems(int32_t index) const {
  if (index < 0 || index >= Count()) throw EFolium(TErrorCode::kInvalidArgument, "Index out of bounds");
  return FArray[static_cast<size_t>(index)];
}

void TPdfArray::PrintFull() {
  Write("[");
  bool first = true;
  for (TPdfObject* obj : FArray) {
    if (!first) Write(" ");
    first = false;
    obj->Print();
  }
  Write("]");
}

// --- TPdfDictionary

TPdfDictionary* TPdfDictionary::Create(std::string_view typ) {
  TPdfDictionary* dict = New<TPdfDictionary>(RequireContext());
  dict->InitType(typ);
  return dict;
}

TPdfDictionary* TPdfDictionary::Create(std::initializer_list<TPdfArg> list) {
  TPdfDictionary* dict = New<TPdfDictionary>(RequireContext());
  dict->Add(list);
  return dict;
}

void TPdfDictionary::InitType(std::string_view typ) { Add("Type", NewValue(*GetContext(), ValueBody(typ))); }

void TPdfDictionary::Add(std::string_view name, TPdfObject* obj) {
  if (obj == nullptr) throw EInvalidCast();
  obj->SetParent(this);
  int32_t index;
  // A repeated name replaces the value but keeps its place, so names stay unique and are printed
  // in the order first added.
  if (Find(name, index))
    FDict[static_cast<size_t>(index)].second = obj;
  else
    FDict.emplace_back(std::string(name), obj);
}

void TPdfDictionary::Add(TPdfArgs list) {
  // Pairs are taken while the key's index is below the highest index, so an
  // odd trailing key is ignored.
  const size_t n = list.size();
  // Comparing i + 1 with n also covers an empty list, where n - 1 would wrap round to a huge
  // value.
  for (size_t i = 0; i + 1 < n; i += 2) {
    const TPdfArg& key = list[i];
    std::string name;
    switch (key.VType) {
      case vtAnsiString: name = key.VAnsiString; break;
      case vtChar: name = std::string(1, key.VChar); break;
      case vtWideChar: name = WideToAnsi(std::u16string_view(&key.VWideChar, 1)); break;
      case vtWideString:
      case vtUnicodeString: name = WideToAnsi(key.VUnicodeString); break;
      default: Fatal("Wrong sequence of dictionary params");
    }
    TPdfObject* obj = nullptr;
    // Reals are refused here, unlike in arrays; a real value has to be passed as an object made
    // beforehand.
    if (!ArgToObject(*GetContext(), list[i + 1], false, obj))
      Fatal("Unknown type " + IntToAnsiStr(list[i + 1].VType) + " in dictionary open array");
    Add(name, obj);
  }
}

bool TPdfDictionary::Find(std::string_view name, int32_t& index) const noexcept {
  for (size_t i = 0; i < FDict.size(); ++i) {
    if (FDict[i].first == name) {
      index = static_cast<int32_t>(i);
      return true;
    }
  }
  return false;
}

// A missing name gives null, whereas an array index out of range throws.
TPdfObject* TPdfDictionary::GetItems(std::string_view name) const noexcept {
  int32_t index;
  return Find(name, index) ? FDict[static_cast<size_t>(index)].second : nullptr;
}

void TPdfDictionary::Print() {
  int32_t index;
  // Entries with a parent point back at it, as outline items do; written in place, they would
  // recurse without end. Asking for the reference also gives the dictionary its number.
  if (Find("Type", index) || Find("Parent", index))
    PrintRef();
  else
    TPdfObject::Print();
}

void TPdfDictionary::PrintFull() {
  Write("<<");
  bool first = true;
  for (auto& [key, value] : FDict) {
    std::string head;
    if (!first) head += ' ';
    first = false;
    head += '/';
    head += key;
    head += ' ';
    Write(head);
    value->Print();
  }
  Write(">>");
}

// --- TPdfStream

TPdfStream* TPdfStream::Create(std::string_view typ) {
  TPdfStream* stream = New<TPdfStream>(RequireContext());
  stream->InitType(typ);
  return stream;
}

TPdfStream* TPdfStream::Create(std::initializer_list<TPdfArg> list) {
  TPdfStream* stream = New<TPdfStream>(RequireContext());
  stream->Add(list);
  return stream;
}

// Only extends the data in memory; it reaches the output in PrintFull.
void TPdfStream::WriteFmt(std::string_view fmt, TPdfArgs args) { FStream += FormatPdf(fmt, args); }

// PDF allows streams only as numbered objects, so one is never written in place.
void TPdfStream::Print() { PrintRef(); }

void TPdfStream::PrintFull() {
  std::string out;
  const std::string* data = &FStream;
  int32_t index;
  // Data that already carries a filter, such as an embedded JPEG, is not compressed again.
  if (!Find("Filter", index)) {
    // Compression is worth it only when it saves at least 20 bytes.
    std::string packed = CompressStr(FStream);
    // With 1000 bytes of data, 980 packed bytes are used and 981 are not; the margin pays for the
    // extra dictionary entries.
    if (packed.size() + 20 <= FStream.size()) {
      Add("Length1", NewValue(*GetContext(), IntToAnsiStr(static_cast<int32_t>(FStream.size()))));
      Add("Filter", NewValue(*GetContext(), "/FlateDecode"));
      out = std::move(packed);
      data = &out;
    }
  }
  // Encryption follows compression, because encrypted bytes hardly shrink and a reader decrypts
  // before it unpacks.
  if (!GetContext()->GetEncryptKey().empty()) {
    out = GetContext()->EncryptData(*data, GetRefID());
    data = &out;
  }
  // Has to come after both steps and before the dictionary is printed: the length counts the bytes
  // actually written, without the line break that may precede the closing keyword.
  Add("Length", NewValue(*GetContext(), IntToAnsiStr(static_cast<int32_t>(data->size()))));
  TPdfDictionary::PrintFull();
  GetContext()->Writeln(" stream");
  GetContext()->Write(*data);
  // An archival document ends the data with a line break before the keyword.
  GetContext()->Write(GetContext()->GetPdfALevel().Part != 0 ? "\nendstream" : "endstream");
}

}  // namespace folium
