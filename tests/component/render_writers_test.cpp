// The first pass notes which atom carries each anchor; the page of every
// anchor reaches the context once every page has its number.

#include <gtest/gtest.h>

#include <string>

#include <folium/component/render_writers.h>
#include <folium/layout/atom.h>
#include <folium/pdf/context.h>
#include <folium/platform/stream.h>

namespace folium {
namespace {

TEST(LinkResolver, RecordsThePagesOnceEveryPageIsNumbered) {
  TMemoryStream stream;
  TPdfContext context(&stream, 595, 842, 0, 0, "", "");
  TLinkResolver resolver(&context);
  TRenderAtom second(0), fifth(0), later(0);
  second.SetPageNumber(2);
  fifth.SetPageNumber(5);
  TRenderAtom inSecond(0, &second);
  TRenderAtom inLater(0, &later);  // its page is numbered after it is drawn
  resolver.ResolveLink("dup", 0, 0, &inSecond);
  resolver.ResolveLink("DUP", 0, 0, &fifth);  // a second anchor of the name is ignored
  resolver.ResolveLink("late", 0, 0, &inLater);
  EXPECT_EQ(context.GetLinkPageNumber("dup"), 0) << "recorded before the pages are numbered";
  later.SetPageNumber(7);
  resolver.RecordPages();

  TPdfWriter writer(&context);
  const struct {
    const char* name;
    int32_t page;
  } cases[] = {{"dup", 2}, {"Dup", 2}, {"late", 7}, {"unknown", 0}};
  for (const auto& c : cases) EXPECT_EQ(writer.GetLinkPageNumber(c.name), c.page) << c.name;
}

}  // namespace
}  // namespace folium
