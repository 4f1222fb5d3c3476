#pragma once
// The write-only PDF object model: names, booleans, strings, numbers, arrays,
// dictionaries and streams, printed in PDF syntax. Every object belongs to one
// document context, which owns and frees them all together; containers only
// link to their members. The context's typed factories (TPdfContext::NewName,
// NewDictionary, ...) make objects for that document; the static Create forms
// here make them for the thread's current context.
//
// An object becomes indirect (gets an object number) the first time a
// reference to it is printed. Dictionaries with a "Type" or "Parent" key and
// all streams always print as references; everything else prints inline unless
// it already has a number.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <folium/export.h>
#include <folium/pdf/arg.h>

namespace folium {

class TPdfContext;

// The calling thread's current document context: set by a context's
// constructor, cleared by its destructor.
FOLIUM_API TPdfContext* PdfContext() noexcept;

// Trace hook for diagnostics (unencrypted strings, drawing operations that have
// no PDF form). Process-wide; the default, _debug, does nothing.
using TDebugProc = void (*)(std::string_view fmt, TPdfArgs args);
FOLIUM_API void _debug(std::string_view fmt, TPdfArgs args);
extern TDebugProc debug;

class FOLIUM_API TPdfObject {
 protected:
  // Objects are made only through the factories, which register them with
  // their context; the key keeps the constructors out of other hands.
  class TCreateKey {
    explicit TCreateKey(TPdfContext* context) noexcept : FContext(context) {}
    TPdfContext* FContext;
    friend class TPdfObject;
  };

 public:
  explicit TPdfObject(TCreateKey key) noexcept : FContext(key.FContext) {}
  TPdfObject(const TPdfObject&) = delete;
  TPdfObject& operator=(const TPdfObject&) = delete;
  virtual ~TPdfObject();

  // Makes an object of class T owned by context.
  template <class T, class... Args>
  static T* New(TPdfContext& context, Args&&... args) {
    auto obj = std::make_unique<T>(TCreateKey(&context), std::forward<Args>(args)...);
    T* raw = obj.get();
    Register(&context, std::move(obj));
    return raw;
  }

  // The static factories below make objects owned by the thread's current
  // context, and fail with "Default pdf context is not specified" when there
  // is none.

  // A value with no body (printing it fails).
  static TPdfObject* Create();
  // A name ("/" + text), unless the text is "true" or "false" (a boolean) or
  // begins with "(" (a string of the bytes that follow).
  static TPdfObject* Create(std::string_view text);
  static TPdfObject* Create(const char* text) { return Create(std::string_view(text)); }
  static TPdfObject* Create(const std::string& text) { return Create(std::string_view(text)); }
  static TPdfObject* Create(int32_t value);
  static TPdfObject* Create(long double value);
  static TPdfObject* Create(double value) { return Create(static_cast<long double>(value)); }
  // A text string: text of printable ASCII characters (0x20 to 0x7E) keeps its
  // bytes; any other text goes out as UTF-16BE after the byte-order mark, so
  // every reader shows the characters the caller gave.
  static TPdfObject* CreateText(std::u16string_view text);

  // Raises the library's exception with "Internal error: " + msg.
  [[noreturn]] static void Fatal(std::string_view msg);

  // Writes the object where it is used: a reference or the full form.
  virtual void Print();
  // Writes the full form.
  virtual void PrintFull();
  // Writes the reference ("12 0 R"), numbering the object on first use.
  void PrintRef();
  // The object number as text, assigned on first use.
  std::string GetRef();

  TPdfContext* GetContext() const noexcept { return FContext; }
  int32_t GetRefID() const noexcept { return FRefID; }
  const std::string& GetStringContent() const noexcept { return FStringContent; }
  TPdfObject* GetParent() const noexcept { return FParent; }

 protected:
  static TPdfContext& RequireContext();
  static void Register(TPdfContext* context, std::unique_ptr<TPdfObject> obj);
  // A value of context whose full form is body as stored (see FStringContent).
  static TPdfObject* NewValue(TPdfContext& context, std::string body);
  // Converts one list element to an object of context by the rules for
  // values (vtInteger, vtObject and the text tags); false for any other tag.
  static bool ArgToObject(TPdfContext& context, const TPdfArg& arg, bool allowReal, TPdfObject*& obj);
  void SetParent(TPdfObject* parent) noexcept { FParent = parent; }
  void Write(std::string_view bytes);

 private:
  friend class TPdfArray;
  friend class TPdfDictionary;
  friend class TPdfContext;

  TPdfContext* FContext = nullptr;
  // A name as "/" + its bytes, a string as "(" + its bytes (escaped or
  // encrypted when printed), anything else as it is printed.
  std::string FStringContent;
  int32_t FRefID = 0;
  TPdfObject* FParent = nullptr;
};

class FOLIUM_API TPdfArray : public TPdfObject {
 public:
  using TPdfObject::TPdfObject;

  static TPdfArray* Create() { return New<TPdfArray>(RequireContext()); }
  static TPdfArray* Create(std::initializer_list<TPdfArg> list);

  void Add(TPdfObject* obj);
  // One object per element: integers, reals, objects and texts
  // (a text becomes a name, a boolean or a string as TPdfObject::Create decides).
  void Add(std::initializer_list<TPdfArg> list) { Add(TPdfArgs(list.begin(), list.size())); }
  void Add(TPdfArgs list);
  int32_t Count() const noexcept { return static_cast<int32_t>(FArray.size()); }
  // The element at a 0-based index; "Index out of bounds" outside the list.
  TPdfObject* GetItems(int32_t index) const;

  void PrintFull() override;

 private:
  friend class TPdfContext;
  std::vector<TPdfObject*> FArray;
};

class FOLIUM_API TPdfDictionary : public TPdfObject {
 public:
  using TPdfObject::TPdfObject;

  static TPdfDictionary* Create() { return New<TPdfDictionary>(RequireContext()); }
  // A dictionary whose "Type" is the name typ.
  static TPdfDictionary* Create(std::string_view typ);
  static TPdfDictionary* Create(const char* typ) { return Create(std::string_view(typ)); }
  // Alternating keys and values.
  static TPdfDictionary* Create(std::initializer_list<TPdfArg> list);

  // Sets a key; an existing key keeps its position and takes the new value.
  void Add(std::string_view name, TPdfObject* obj);
  void Add(std::initializer_list<TPdfArg> list) { Add(TPdfArgs(list.begin(), list.size())); }
  void Add(TPdfArgs list);
  // The first entry whose key equals name exactly.
  bool Find(std::string_view name, int32_t& index) const noexcept;
  TPdfObject* GetItems(std::string_view name) const noexcept;
  void SetItems(std::string_view name, TPdfObject* obj) { Add(name, obj); }
  int32_t Count() const noexcept { return static_cast<int32_t>(FDict.size()); }

  void Print() override;
  void PrintFull() override;

 protected:
  // Fills a dictionary made by a derived class's factory.
  void InitType(std::string_view typ);

 private:
  friend class TPdfContext;
  std::vector<std::pair<std::string, TPdfObject*>> FDict;
};

class FOLIUM_API TPdfStream : public TPdfDictionary {
 public:
  using TPdfDictionary::TPdfDictionary;

  static TPdfStream* Create() { return New<TPdfStream>(RequireContext()); }
  static TPdfStream* Create(std::string_view typ);
  static TPdfStream* Create(const char* typ) { return Create(std::string_view(typ)); }
  static TPdfStream* Create(std::initializer_list<TPdfArg> list);

  // Appends bytes to the stream's data, unchanged.
  void Write(std::string_view str) { FStream.append(str); }
  // printf-like directives (%d, %s, %.2f, %1.3f, ...) with "." as decimal separator.
  void WriteFmt(std::string_view fmt, std::initializer_list<TPdfArg> args) {
    WriteFmt(fmt, TPdfArgs(args.begin(), args.size()));
  }
  void WriteFmt(std::string_view fmt, TPdfArgs args);

  // The data as written so far (unencoded, unencrypted).
  const std::string& GetData() const noexcept { return FStream; }
  std::string& Data() noexcept { return FStream; }
  int32_t Size() const noexcept { return static_cast<int32_t>(FStream.size()); }

  void Print() override;
  // Compresses when that saves 20 bytes or more, encrypts when the document is
  // protected, adds "Length1", "Filter" and "Length", and writes the stream.
  void PrintFull() override;

 private:
  std::string FStream;
};

// The "(" + bytes body of a text string, as TPdfObject::CreateText stores it.
FOLIUM_API std::string PdfTextBody(std::u16string_view text);

// zlib format, level 9; raises "Compression error" on a zlib failure.
FOLIUM_API std::string CompressStr(std::string_view bytes);

// Formats args into fmt as TPdfStream::WriteFmt does.
FOLIUM_API std::string FormatPdf(std::string_view fmt, TPdfArgs args);
inline std::string FormatPdf(std::string_view fmt, std::initializer_list<TPdfArg> args) {
  return FormatPdf(fmt, TPdfArgs(args.begin(), args.size()));
}

}  // namespace folium
