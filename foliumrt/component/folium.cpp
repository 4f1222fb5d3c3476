#include <folium/component/folium.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <folium/component/render_writers.h>
#include <folium/core/codepage.h>
#include <folium/core/exception.h>
#include <folium/fonts/font_manager.h>
#include <folium/fonts/measurer.h>
#include <folium/layout/cell.h>
#include <folium/layout/row.h>
#include <folium/layout/sequence.h>
#include <folium/layout/table.h>
#include <folium/pdf/context.h>
#include <folium/platform/stream.h>

#include "security/standard_security.h"

#include "pdf/structure.h"
#include "platform/temporary_file.h"

namespace folium {
namespace {

// Bookmarks depth first, parents before children; the root itself is not an entry.
// The body section a page shows: the one whose row (as made) the page's piece
// holds, or else the section of the page before.
int32_t SectionOf(TRenderAtom* piece, const std::vector<const TRenderRow*>& sectionRows,
                  const std::vector<int32_t>& pageSections) {
  if (const auto* table = dynamic_cast<const TRenderTable*>(piece)) {
    for (int32_t r = 0; r < table->GetRowCount(); ++r) {
      const auto found = std::find(sectionRows.begin(), sectionRows.end(), table->GetRow(r));
      if (found != sectionRows.end()) return static_cast<int32_t>(found - sectionRows.begin());
    }
  }
  return pageSections.empty() ? 0 : pageSections.back();
}

void AddOutline(TPdfContext& ctx, const TFoliumContentsItem& item, int32_t level) {
  for (int32_t i = 0; i < item.GetCounter(); ++i) {
    const TFoliumContentsItem* child = item.GetItem(i);
    if (child->WideTitle.empty())
      ctx.AddContentsLink(child->Title, child->Link, level);
    else
      ctx.AddContentsLink(std::u16string_view(child->WideTitle), child->Link, level);
    AddOutline(ctx, *child, level + 1);
  }
}

// The mode a newly created file would get: an existing target's own mode,
// otherwise 0666 less the process's file-creation mask.
mode_t NewFileMode(const std::string& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  mode_t mask = 022;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        break;
      }
    }
    std::fclose(status);
  }
  return 0666 & ~mask;
}

// The file a path names once symbolic links are followed: writing the new file
// beside it and renaming it over it keeps the links. A link that leads to no
// file is refused, as cp refuses to write through one: where it points is
// not necessarily where its owner meant the file to go. Loops end with the
// system's limit of 40 links.
std::string FollowLinks(const std::string& name) {
  std::string path = name;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (!exists || !S_ISLNK(st.st_mode)) {
      if (!exists && hops > 0 && (errno == ENOENT || errno == ENOTDIR))
        throw EFolium(TErrorCode::kFileError, "Cannot create file \"" + name + "\". It is a symbolic link to \"" +
                                                  path + "\", which does not exist");
      return path;
    }
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<size_t>(n) >= link.size()) return path;
    link.resize(static_cast<size_t>(n));
    if (link.empty() || link[0] != '/') {
      const size_t slash = path.rfind('/');
      link = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
    }
    path = std::move(link);
  }
  throw EFolium(TErrorCode::kFileError, "Cannot create file \"" + path + "\". " + std::strerror(ELOOP));
}

// Whether a page holds anything drawable of its own. The header and footer rows
// it shares with the rest of the document do not count: they repeat anyway.
bool HoldsContent(TRenderAtom* atom) {
  if (auto* table = dynamic_cast<TRenderTable*>(atom)) {
    const bool shared = table->GetSplitted();
    const int32_t from = shared && table->HasHeader ? 1 : 0;
    const int32_t to = table->GetRowCount() - (shared && table->HasFooter ? 1 : 0);
    for (int32_t i = from; i < to; ++i) {
      const TRenderRow* row = table->GetRow(i);
      for (int32_t k = 0; k < row->GetCellCount(); ++k)
        for (int32_t a = 0; a < row->GetCell(k)->Atoms().Count(); ++a)
          if (HoldsContent(row->GetCell(k)->Atoms()[a])) return true;
    }
    return false;
  }
  if (auto* sequence = dynamic_cast<TRenderSequence*>(atom)) return !sequence->Items().Empty();
  return true;
}

// The cells and items that make up a row. Cutting a page off a row leaves the
// same number only when it kept nothing back.
int64_t ContentSize(TRenderAtom* atom);

int64_t RowContentSize(const TRenderRow& row) {
  int64_t size = row.GetCellCount();
  for (int32_t k = 0; k < row.GetCellCount(); ++k) {
    const TRenderItems& atoms = row.GetCell(k)->Atoms();
    size += atoms.Count();
    for (int32_t a = 0; a < atoms.Count(); ++a) size += ContentSize(atoms[a]);
  }
  return size;
}

int64_t ContentSize(TRenderAtom* atom) {
  if (auto* table = dynamic_cast<TRenderTable*>(atom)) {
    int64_t size = table->GetRowCount();
    for (int32_t i = 0; i < table->GetRowCount(); ++i) size += RowContentSize(*table->GetRow(i));
    return size;
  }
  if (auto* sequence = dynamic_cast<TRenderSequence*>(atom)) return sequence->Items().Count();
  return 0;
}

// What is left of the document after a page: its number of rows, and the size
// of its first body row. A page takes whole rows off the front or cuts the
// first body row, and moves the later rows on untouched, so the two together
// shrink with every page that takes anything, and measuring them costs only
// the one row.
struct TRemainder {
  int64_t Rows = -1;
  int64_t FirstBody = -1;
  friend bool operator==(const TRemainder&, const TRemainder&) = default;
};

TRemainder RemainderOf(TRenderAtom* rest) {
  auto* table = dynamic_cast<TRenderTable*>(rest);
  if (table == nullptr) return {0, ContentSize(rest)};
  const int32_t first = table->HasHeader ? 1 : 0;
  const int32_t last = table->GetRowCount() - (table->HasFooter ? 2 : 1);
  return {table->GetRowCount(), first <= last ? RowContentSize(*table->GetRow(first)) : 0};
}

// Fails when the rows that repeat on every page leave the body no room at all:
// the body would never appear.
void CheckRoomForBody(TRenderTable& table, int32_t pageHeight) {
  const int32_t count = table.GetRowCount();
  if (count == 0) return;
  int64_t fixed = 0;
  if (table.HasHeader) fixed += table.GetRow(0)->GetHeight();
  if (table.HasFooter && count > (table.HasHeader ? 1 : 0)) fixed += table.GetRow(count - 1)->GetHeight();
  if (fixed >= pageHeight)
    throw EFolium(TErrorCode::kDoesNotFit, "The page header and footer leave no room for the body: together they are " +
                                               std::to_string(fixed) + " points high, and the page " +
                                               std::to_string(pageHeight));
}

// Cuts the document's table into pages from the top and hands each page to
// page in turn, with the body section it shows (-1 unless sections is set),
// before the next is cut.
void CutPages(std::unique_ptr<TRenderTable> main, int32_t height, bool sections,
              const std::function<void(std::unique_ptr<TRenderAtom>, int32_t)>& page) {
  CheckRoomForBody(*main, height);
  // The body sections' rows as made, when a section has a watermark of its
  // own: every section starts a page, and a page that holds none of these
  // rows (only the rest of a split one) continues the section before.
  std::vector<const TRenderRow*> sectionRows;
  if (sections)
    for (int32_t r = 1; r + 1 < main->GetRowCount(); ++r) sectionRows.push_back(main->GetRow(r));
  std::vector<int32_t> pageSections;
  std::unique_ptr<TRenderAtom> table = std::move(main);
  // What was left after the last page that drew nothing of the document;
  // nothing after a page that did. A continuation built from a continuation is
  // the same content in the same form, so a second such page with nothing gone
  // would repeat for ever.
  TRemainder stalledSize;
  while (table) {
    int32_t splitHeight = 0;
    std::unique_ptr<TRenderAtom> rest = table->Split(height, splitForced, splitHeight);
    if (rest && !HoldsContent(table.get())) {
      const TRemainder size = RemainderOf(rest.get());
      if (size == stalledSize) {
        throw ELayoutError(TErrorCode::kDoesNotFit,
                           "Page layout makes no progress: the content cannot be placed on a page", LeadingTag(*rest));
      }
      stalledSize = size;
    } else {
      stalledSize = TRemainder{};
    }
    if (sections) pageSections.push_back(SectionOf(table.get(), sectionRows, pageSections));
    page(std::move(table), sections ? pageSections.back() : -1);
    table = std::move(rest);
  }
}

// What a composed page is handed on with: the body section it shows, its
// 1-based number and its size in points.
struct TPagePlace {
  int32_t Section = -1;
  int32_t Number = 0;
  TPoint Size{0, 0};
};

// Puts the pages of a document whose sections have page set-ups or first-page
// bands of their own together section by section, each section from a new
// page: the page's header (the section's first-page one on its first page),
// as much of the section's body as the room left by header and footer takes,
// and its footer. The rows stay in the document's tables (which must outlive
// the pages); what is cut off a body belongs to the page that shows it.
void ComposePages(TFoliumDocument& document, const TFoliumPageInfo& pageInfo,
                  const std::function<void(std::unique_ptr<TRenderAtom>, const TPagePlace&)>& page) {
  TPagePlace place;
  const int32_t count = document.GetSectionCount();
  for (int32_t s = 0; s < count; ++s) {
    const TFoliumDocument::TSectionBands bands = document.GetBands(s);
    const TFoliumPageInfo& info = bands.Page != nullptr ? *bands.Page : pageInfo;
    place.Section = s;
    place.Size = TPoint{MillimetresToPoints(info.GetWidth()), MillimetresToPoints(info.GetHeight())};
    const TRenderTable& source = *bands.Body->GetParent();
    // A page of the section: header, body (listed when the document's tables
    // own it, owned when cut off an earlier page) and footer.
    const auto makePage = [&](bool first, TRenderRow* listed, std::unique_ptr<TRenderRow> owned) {
      auto piece = std::make_unique<TRenderTable>(std::vector<int32_t>{source.GetColWidths()});
      piece->Border = -1;
      piece->Padding = source.Padding;
      piece->SetMeasurer(source.GetMeasurer());
      piece->ListRow(first && bands.FirstHeader != nullptr ? bands.FirstHeader : bands.Header);
      if (owned)
        piece->AddRow(std::move(owned));
      else
        piece->ListRow(listed);
      piece->ListRow(first && bands.FirstFooter != nullptr ? bands.FirstFooter : bands.Footer);
      piece->HasHeader = true;
      piece->HasFooter = true;
      return piece;
    };
    std::unique_ptr<TRenderTable> piece = makePage(true, bands.Body, nullptr);
    TRenderRow* body = bands.Body;
    for (;;) {
      const int64_t fixed = int64_t{piece->GetRow(0)->GetHeight()} + piece->GetRow(2)->GetHeight();
      if (fixed >= place.Size.y)
        throw EFolium(TErrorCode::kDoesNotFit,
                      "The page header and footer leave no room for the body: together they are " +
                          std::to_string(fixed) + " points high, and the page " + std::to_string(place.Size.y));
      const auto room = static_cast<int32_t>(place.Size.y - fixed);
      std::unique_ptr<TRenderAtom> rest;
      if (body->HeightUpTo(room) > room) {
        int32_t splitHeight = 0;
        rest = body->Split(room, splitForced, splitHeight);
      }
      // The next page takes what was cut off before this one may go: the rest
      // knows its table through the page it was cut from.
      std::unique_ptr<TRenderTable> next;
      TRenderRow* nextBody = nullptr;
      if (rest) {
        nextBody = static_cast<TRenderRow*>(rest.get());
        next = makePage(false, nullptr, std::unique_ptr<TRenderRow>(static_cast<TRenderRow*>(rest.release())));
      }
      ++place.Number;
      piece->SetPageNumber(place.Number);
      body->SetPageNumber(place.Number);
      page(std::move(piece), place);
      if (!next) break;
      piece = std::move(next);
      body = nextBody;
    }
  }
}

}  // namespace

int32_t PermissionValue(TFoliumSecurityOptions options) noexcept {
  int32_t p = kPermissionsNone;
  if (options.Contains(secPrint)) p |= kPermissionPrint;
  if (options.Contains(secExtraction)) p |= kPermissionExtraction;
  if (options.Contains(secModify)) p |= kPermissionModify;
  return p;
}

TFolium::TFolium()
    : FPageInfo(std::make_unique<TFoliumPageInfo>()),
      FDocument(std::make_unique<TFoliumDocument>()),
      FContents(std::make_unique<TFoliumContentsItem>()) {}

TFolium::~TFolium() = default;

TFontManager& TFolium::Fonts() {
  // A registry filled again since (a narrower set of fonts, say) is taken up.
  std::shared_ptr<TFontRegistry> registry = FontRegistry();
  if (!FFonts || FFonts->Registry() != registry) {
    FFonts = std::make_unique<TFontManager>(std::move(registry));
    if (FMeasurer)
      FMeasurer->SetFonts(*FFonts);
    else
      FMeasurer = std::make_unique<TTextMeasurer>(*FFonts);
  }
  return *FFonts;
}

TTextMeasurer& TFolium::Measurer() {
  Fonts();
  return *FMeasurer;
}

const std::string& TFolium::GetLanguage() { return Measurer().GetLanguage(); }
void TFolium::SetLanguage(std::string value) { Measurer().SetLanguage(std::move(value)); }
bool TFolium::GetHyphenation() { return Measurer().GetHyphenation(); }
void TFolium::SetHyphenation(bool value) { Measurer().SetHyphenation(value); }

TFoliumDocument& TFolium::GetDocument() {
  if (FDocument->MainTable() == nullptr || FPageInfo->GetWidth() != FDocument->GetWidth()) {
    FDocument->Start(*FPageInfo);
    // The document's text is measured in its own font set from the start.
    FDocument->MainTable()->SetMeasurer(&Measurer());
  }
  return *FDocument;
}

void TFolium::Clear() {
  FDocument->Clear();
  FContents->Clear();
  FAttachments.clear();
}

void TFolium::AddAttachment(TPdfAttachment attachment) {
  if (attachment.Name.empty()) throw EFolium(TErrorCode::kInvalidArgument, "An attached file needs a name");
  for (const TPdfAttachment& other : FAttachments)
    if (other.Name == attachment.Name)
      throw EFolium(TErrorCode::kInvalidArgument, "Two attached files are named \"" + attachment.Name + "\"");
  static const char* const kRelationships[] = {"Source", "Data", "Alternative", "Supplement", "Unspecified"};
  if (std::find(std::begin(kRelationships), std::end(kRelationships), attachment.Relationship) ==
      std::end(kRelationships))
    throw EFolium(TErrorCode::kInvalidArgument,
                  "The attached file \"" + attachment.Name + "\" has the relationship \"" + attachment.Relationship +
                      "\"; it must be Source, Data, Alternative, Supplement or Unspecified");
  FAttachments.push_back(std::move(attachment));
}

void TFolium::GenerateToStream(TStream& stream) { GenerateToStream(stream, TBuild()); }

void TFolium::GenerateToStream(TStream& stream, const TBuild& build) {
  const TBuild* made = build ? &build : nullptr;
  if (!FStrict) {
    Generate(stream, made);
    return;
  }
  // Warnings come up while pages are drawn and fonts written: the document
  // reaches the stream only once it is known to have none.
  TMemoryStream pdf;
  Generate(pdf, made);
  if (!FWarnings.empty())
    throw EFolium(TErrorCode::kFontUnavailable, "The document cannot be shown as described: " + FWarnings.front());
  stream.WriteString(pdf.Data());
}

void TFolium::Generate(TStream& stream, const TBuild* build) {
  FWarnings.clear();
  if (build != nullptr) {
    Clear();
    (*build)(*this);
  }
  GetDocument().GetSection(0);
  FDocument->FinishBands();

  const int32_t keyLength = FSecurity == sec40bit ? 40 : FSecurity == sec128bit ? 128 : FSecurity == sec256bit ? 256 : 0;
  const int32_t p = PermissionValue(FSecurityOptions);
  const int32_t width = MillimetresToPoints(FPageInfo->GetWidth());
  const int32_t height = MillimetresToPoints(FPageInfo->GetHeight());

  // Whatever the generation lost on the way stays readable after it, failed or not.
  struct TKeepWarnings {
    TFolium& owner;
    ~TKeepWarnings() { owner.FWarnings = owner.FFonts->Warnings(); }
  } keepWarnings{*this};
  TPdfOptions options = FPdfOptions;
  options.Fonts = &Fonts();
  if (options.Language.empty()) options.Language = GetLanguage();
  TPdfContext ctx(&stream, width, height, keyLength, p, std::u16string_view(FOwnerPassword),
                  std::u16string_view(FUserPassword), options);
  // The document's own fonts: the generation measures and records its
  // characters in them, whatever other threads generate meanwhile.
  TPdfWriter writer(&ctx);
  writer.Measurer = &Measurer();
  TLinkResolver resolver(&ctx);
  resolver.Measurer = &Measurer();

  AddOutline(ctx, *FContents, 0);
  FContents->Clear();
  ctx.SetDocInfo(AnsiToWide(kFoliumProducer), FCreator, FTitle, FAuthor, FSubject, FKeywords);
  for (const TPdfAttachment& attachment : FAttachments) ctx.AddAttachment(attachment);

  // Draws one page, then moves it out of memory: its words and content wait
  // in the context's temporary file until the file is written.
  const bool sections = !FSectionWatermarks.empty();
  const auto drawPage = [&](TRenderAtom& piece, int32_t number, int32_t section, TPoint size) {
    writer.CurPageNum = number;
    if (size.x == width && size.y == height)
      ctx.AddPage();
    else
      ctx.AddPage(size);
    const TFoliumWatermark* watermark = &FWatermark;
    if (section >= 0) {
      const auto own = FSectionWatermarks.find(section);
      if (own != FSectionWatermarks.end()) watermark = &own->second;
    }
    // A tagged document's watermark is decoration.
    const auto mark = [&ctx, watermark] {
      TPdfStructure* structure = watermark->Empty() ? nullptr : ctx.Structure();
      if (structure != nullptr) {
        structure->BeginArtifact();
        structure->Mark(true);
      }
      DrawWatermark(ctx, *watermark);
      if (structure != nullptr) {
        structure->CloseContent();
        structure->EndArtifact();
      }
    };
    if (!watermark->Over) mark();
    if (auto* table = dynamic_cast<TRenderTable*>(&piece)) table->AdjustFooter(size.y);
    piece.Draw(writer, 0, 0);
    piece.DrawOutline(writer, 0, 0);
    if (watermark->Over) mark();
    ctx.ParkPage();
  };

  if (build == nullptr) {
    // First pass: cut the document into pages and register every anchor, so
    // page numbers of anchors and the page count are known before any page
    // is drawn. The pages are the document's own tree cut up, which is in
    // memory anyway; each is freed once drawn.
    std::vector<std::unique_ptr<TRenderAtom>> pieces;
    std::vector<int32_t> pageSections;
    std::vector<TPoint> pageSizes;
    if (FDocument->Composed()) {
      // The pages list rows of the document's tables: they stay until the end.
      ComposePages(*FDocument, *FPageInfo, [&](std::unique_ptr<TRenderAtom> piece, const TPagePlace& place) {
        pageSections.push_back(sections ? place.Section : -1);
        pageSizes.push_back(place.Size);
        pieces.push_back(std::move(piece));
        pieces.back()->Draw(resolver, 0, 0);
      });
    } else {
      CutPages(FDocument->TakeTable(), height, sections, [&](std::unique_ptr<TRenderAtom> piece, int32_t section) {
        pageSections.push_back(section);
        pageSizes.push_back(TPoint{width, height});
        pieces.push_back(std::move(piece));
        pieces.back()->SetPageNumber(static_cast<int32_t>(pieces.size()));
        pieces.back()->Draw(resolver, 0, 0);
      });
    }
    resolver.RecordPages();

    // Drawing pass.
    writer.TotalPages = static_cast<int32_t>(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
      drawPage(*pieces[i], static_cast<int32_t>(i + 1), pageSections[i], pageSizes[i]);
      pieces[i].reset();
    }
    FDocument->Clear();
    ctx.Generate(FEmbedded);
    return;
  }

  // A document made twice. "@PAGES@" and the page numbers of anchors shown in
  // text must be known when the first page is drawn. They come from a first
  // pass that only cuts pages, rather than from an object written at the end
  // (a form drawn in place of the number): the number's width is then known
  // when its line is laid out, so a centred or right-aligned "Page N of M"
  // sits exactly where it does in a document generated in memory, and a page
  // number of an anchor can be part of running text. It costs building the
  // document and cutting it into pages a second time (measuring the text
  // again); drawing, text output, compression and fonts are done once.
  int32_t total = 0;
  if (FDocument->Composed()) {
    ComposePages(*FDocument, *FPageInfo, [&](std::unique_ptr<TRenderAtom> piece, const TPagePlace&) {
      ++total;
      piece->Draw(resolver, 0, 0);
      resolver.RecordPages();
    });
  } else {
    CutPages(FDocument->TakeTable(), height, false, [&](std::unique_ptr<TRenderAtom> piece, int32_t) {
      piece->SetPageNumber(++total);
      piece->Draw(resolver, 0, 0);
      resolver.RecordPages();
    });
  }

  Clear();
  (*build)(*this);
  GetDocument().GetSection(0);
  FDocument->FinishBands();
  FContents->Clear();  // the bookmarks came with the first document
  writer.TotalPages = total;
  int32_t number = 0;
  const auto differs = [] {
    return EFolium(TErrorCode::kMisuse, "The document was built differently the second time: its pages differ in number");
  };
  if (FDocument->Composed()) {
    ComposePages(*FDocument, *FPageInfo, [&](std::unique_ptr<TRenderAtom> piece, const TPagePlace& place) {
      if (++number > total) throw differs();
      drawPage(*piece, number, sections ? place.Section : -1, place.Size);
    });
    FDocument->Clear();
  } else {
    CutPages(FDocument->TakeTable(), height, sections, [&](std::unique_ptr<TRenderAtom> piece, int32_t section) {
      if (++number > total) throw differs();
      piece->SetPageNumber(number);
      drawPage(*piece, number, section, TPoint{width, height});
    });
  }
  if (number != total) throw differs();
  ctx.Generate(FEmbedded);
}

void TFolium::GenerateToFile() { GenerateToFile(TBuild()); }

void TFolium::GenerateToFile(const TBuild& build) {
  if (FFileName.empty()) throw EFolium(TErrorCode::kMisuse, "FileName property is not assigned");
  const std::string name = WideToUtf8(FFileName);
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
      // A pipe or a device (a terminal, /dev/null, /dev/stdout) is written in
      // place: it cannot be replaced by a file, and must not be.
      TFileStream file(name, TFileMode::fmOpenWrite);
      GenerateToStream(file, build);
      file.Flush();
      return;
    }
    const char* what = S_ISDIR(st.st_mode) ? "It is a folder" : S_ISSOCK(st.st_mode) ? "It is a socket" : "It is a block device";
    throw EFolium(TErrorCode::kFileError, "Cannot create file \"" + name + "\". " + what + ", not a file");
  }
  const std::string target = FollowLinks(name);
  // A unique temporary file in the target's folder, so the final rename is atomic.
  TTemporaryFile temp(target, name);
  temp.SetMode(NewFileMode(target));
  {
    TFileStream file(temp.Path(), TFileMode::fmOpenReadWrite);
    GenerateToStream(file, build);
    file.Sync();
  }
  temp.Commit();
}

std::u16string TFolium::GenerateToString() {
  TStringStream stream;
  GenerateToStream(stream);
  return AnsiToWide(stream.DataString());
}

}  // namespace folium
