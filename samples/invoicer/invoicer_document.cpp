/*
 * Lays an invoice out as nested tables in a folium document and supplies the sample data, totals
 * and number formatting for it. BuildInvoice sets up the page, then fills section 0 from top to
 * bottom: customer tables and item table, with the seller above and a VAT summary below when the
 * invoice has terms. Tables are filled first and then handed over to a paragraph. Prices are held
 * in USD and converted on output; with terms, the EURO totals come from the cents of
 * ComputeTotals.
 */
#include "invoicer_document.h"

#include "factur_x.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include <folium/folium.h>

using namespace folium;

namespace invoicer {

namespace {

constexpr TColor kHeaderBlue = RGB(166, 202, 240);
constexpr TColor kStripeGrey = RGB(224, 224, 224);

TFont MakeFont(const char16_t* name, int size, TFontStyles style = {}) {
  TFont font;
  font.SetName(name);
  font.SetSize(size);
  font.SetStyle(style);
  return font;
}

// Two columns of labels and values; the values are underlined by a hairline,
// the table draws no other line.
void AddCustomerTable(TRenderCell* section, int32_t labelWidth, int32_t valueWidth,
                      const std::pair<const char16_t*, const std::u16string*> (&rows)[3], const TFont& labelFont,
                      const TFont& valueFont) {
  auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{labelWidth, valueWidth});
  // As a border width, -1 means no line and 0 a hairline, so the two are not interchangeable.
  table->Border = -1;
  table->Padding.Top = 6;
  for (int32_t y = 0; y < 3; ++y) {
    table->GetCells(0, y)->AddText(rows[y].first, labelFont, rtaLeft);
    TRenderCell* value = table->GetCells(1, y);
    value->AddText(*rows[y].second, valueFont, rtaLeft);
    value->BorderBottom = 0;
  }
  // The move leaves table null, so its cells have to be filled before this line.
  section->AddParagraph()->AddItem(0, 0, std::move(table));
}

// A price as two halves of the paragraph: USD and EURO side by side.
void AddPriceTable(TRenderCell* paragraph, std::u16string_view usd, std::u16string_view euro, const TFont& font,
                   TRenderTextAlign align) {
  const int32_t c = paragraph->GetWidth();
  // The second column takes the remainder, so an odd width is used up in full: 101 gives 50 and
  // 51. The width is the paragraph's own, so the paragraph has to sit in its cell already.
  auto table = std::make_unique<TRenderTable>(std::vector<int32_t>{c / 2, c - c / 2});
  table->Padding = TRect{2, 2, 2, 2};
  table->GetCells(0, 0)->AddText(usd, font, align);
  table->GetCells(1, 0)->AddText(euro, font, align);
  paragraph->AddItem(0, 0, std::move(table));
}

}  // namespace

TInvoice SampleInvoice(size_t count) {
  static const TItem kSamples[] = {
      {u"Colour production printer", 14575.00}, {u"Rack server, two processors", 10655.00},
      {u"Storage array, 48 TB", 8060.00},       {u"Large-format plotter", 7490.00},
      {u"Core network switch", 7390.00},        {u"Uninterruptible power supply", 7265.00},
      {u"Conference room display", 7220.00},    {u"Production document scanner", 6925.00},
      {u"Graphics workstation", 6665.00},       {u"Wireless access points, set of 12", 6315.00},
  };
  TInvoice invoice{u"1",
                   u"Margaret Hale",
                   u"12 Harbour Street",
                   u"Milton, MN 55401",
                   u"+1 612 555 0147",
                   u"+1 612 555 0148",
                   u"m.hale@example.com",
                   {},
                   {}};
  // The samples repeat in order, so 12 items end with the first two again. A count of 0 gives the
  // customer alone, which is how the window gets its field texts.
  for (size_t i = 0; i < count; ++i) invoice.Items.push_back(kSamples[i % std::size(kSamples)]);
  return invoice;
}

double ToEuro(double usd) { return usd / kEuroRate; }

double TotalUsd(const std::vector<TItem>& items) {
  double total = 0;
  for (const TItem& item : items) total += item.PriceUsd;
  return total;
}

std::u16string FormatAmount(double value) {
  // Rounding comes before the split into whole and fraction, so 0.999 carries over to 1.00.
  const long long cents = std::llround(std::fabs(value) * 100);
  std::u16string digits = Utf8ToWide(std::to_string(cents / 100));
  // Works from the right, so an inserted space does not move the places still to come: 1234567
  // becomes "1234 567" with at = 7, then "1 234 567" with at = 4, and the loop stops at 1.
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, u' ');
  const long long fraction = cents % 100;
  // A small negative that rounds to nothing, such as -0.004, prints as 0.00 without a sign.
  std::u16string text = (value < 0 && cents != 0 ? u"-" : u"") + digits + u'.';
  text += static_cast<char16_t>(u'0' + fraction / 10);
  text += static_cast<char16_t>(u'0' + fraction % 10);
  return text;
}

void BuildInvoice(const TInvoice& invoice, TFolium& pdf) {
  // Page size and margins come first because the content width read below follows from them, and
  // the column widths are derived from that width.
  pdf.GetPageInfo().SetSize(psA4);
  pdf.GetPageInfo().SetMarginLeft(5);
  pdf.GetPageInfo().SetMarginTop(5);
  pdf.GetPageInfo().SetMarginRight(5);
  pdf.GetPageInfo().SetMarginBottom(5);

  const TFont tableHeaderFont = MakeFont(u"Segoe UI", 8);
  const TFont textFont = MakeFont(u"Times New Roman", 8);
  const TFont boldTextFont = MakeFont(u"Segoe UI", 10, TFontStyle::fsBold);
  const TFont documentHeaderFont = MakeFont(u"Times New Roman", 12, TFontStyle::fsBold);

  TFoliumDocument& document = pdf.GetDocument();
  document.GetHeader()->AddText(u"Invoice No. #" + invoice.Number, documentHeaderFont, rtaCenter);

  // The width of the page's content; the customer tables take half of it each.
  const int32_t w = document.MainTable()->GetCells(0, 0)->InternalWidth();
  const int32_t a = w / 2;

  TRenderCell* section = document.GetSection(0);
  const TInvoiceTerms* terms = invoice.Terms ? &*invoice.Terms : nullptr;
  // Computed for a plain invoice too, but used only where terms is set.
  const TInvoiceTotals cents = ComputeTotals(invoice);
  if (terms) {
    // The seller and the dates, above the customer.
    const auto date = [](const std::string& d) { return Utf8ToWide(d.substr(6, 2) + "/" + d.substr(4, 2) + "/" + d.substr(0, 4)); };
    const TParty& seller = terms->Seller;
    const std::u16string sellerAddress = seller.Postcode + u" " + seller.City + u", " + seller.Country;
    // The dates are cut by position, so 20261218 prints as 18/12/2026; a string shorter than six
    // characters makes substr throw.
    const std::u16string issued = date(terms->IssueDate), due = date(terms->DueDate);
    AddCustomerTable(section, 120, a - 120,
                     {{u"Seller: ", &seller.Name}, {u"Address: ", &seller.Street}, {u"", &sellerAddress}},
                     boldTextFont, textFont);
    // 120 + (a - 180) leaves this table 60 units short of its half, while the one before it fills
    // its half exactly.
    AddCustomerTable(section, 120, a - 180,
                     {{u"VAT number: ", &seller.VatId}, {u"Invoice date: ", &issued}, {u"Due date: ", &due}},
                     boldTextFont, textFont);
    section->AddParagraph()->AddText(u"\n", boldTextFont, rtaLeft);
  }
  AddCustomerTable(section, 120, a - 120,
                   {{u"Name: ", &invoice.Name}, {u"Address1: ", &invoice.Address1}, {u"Address2: ", &invoice.Address2}},
                   boldTextFont, textFont);
  AddCustomerTable(section, 120, a - 180,
                   {{u"Phone Number: ", &invoice.Phone}, {u"Fax Number: ", &invoice.Fax},
                    {u"E-mail Address: ", &invoice.Email}},
                   boldTextFont, textFont);
  section->AddParagraph()->AddText(u"\n\n", boldTextFont, rtaLeft);

  // The item table: its header row repeats on every page it continues on.
  auto items = std::make_unique<TRenderTable>(std::vector<int32_t>{a, w - a});
  items->HasHeader = true;
  // The header has to be the first row added: the cells filled next are addressed as row 0.
  items->AddRow()->BgColor = kHeaderBlue;
  TRenderCell* productName = items->GetCells(0, 0);
  // The top padding of 10 lowers the caption, since the price cell beside it holds two lines.
  productName->Padding = TRect{0, 10, 0, 0};
  productName->AddText(u"Product Name", tableHeaderFont, rtaCenter);
  TRenderCell* price = items->GetCells(1, 0);
  TRenderCell* priceTitle = price->AddParagraph();
  priceTitle->Padding = TRect{2, 2, 2, 2};
  priceTitle->AddText(u"Price", tableHeaderFont, rtaCenter);
  AddPriceTable(price->AddParagraph(), u"USD", u"EURO", tableHeaderFont, rtaCenter);

  // One row per item, every second one grey.
  for (size_t i = 0; i < invoice.Items.size(); ++i) {
    const TItem& item = invoice.Items[i];
    TRenderRow* row = items->AddRow();
    if (i % 2 == 1) row->BgColor = kStripeGrey;
    TRenderCell* name = row->GetCell(0);
    name->Padding = TRect{2, 2, 2, 2};
    name->AddText(item.Name, textFont, rtaLeft);
    AddPriceTable(row->GetCell(1)->AddParagraph(), FormatAmount(item.PriceUsd), FormatAmount(ToEuro(item.PriceUsd)),
                  textFont, rtaRight);
  }

  // The total row, open to the left and below.
  TRenderRow* totalRow = items->AddRow();
  TRenderCell* totalCaption = totalRow->GetCell(0);
  totalCaption->Padding = TRect{2, 2, 2, 2};
  totalCaption->BorderLeft = -1;
  totalCaption->BorderBottom = -1;
  totalCaption->AddText(kTotalCaption, boldTextFont, rtaRight);
  // Without terms the EURO total is converted from this unrounded sum and can differ from the rows
  // above it: the ten sample items total 68 287.84 that way, but 68 287.85 as a sum of rounded
  // lines. An empty list still gets its total row, with 0.00.
  const double total = TotalUsd(invoice.Items);
  // An e-invoice's EURO total is the sum of the rounded amounts above it.
  AddPriceTable(totalRow->GetCell(1)->AddParagraph(), FormatAmount(total),
                terms ? FormatAmount(static_cast<double>(cents.Net) / 100) : FormatAmount(ToEuro(total)), boldTextFont,
                rtaRight);

  section->AddParagraph()->AddItem(0, 0, std::move(items));
  if (terms) {
    // The VAT breakdown, in the invoice's currency.
    auto summary = std::make_unique<TRenderTable>(std::vector<int32_t>{a, w - a});
    // The column widths are those of the item table, which puts these amounts under the prices.
    summary->Border = -1;
    summary->Padding = TRect{2, 2, 2, 2};
    const std::u16string currency = Utf8ToWide(terms->Currency);
    const std::u16string rows[3][2] = {
        {u"Total net (" + currency + u"):", FormatAmount(static_cast<double>(cents.Net) / 100)},
        {u"VAT " + Utf8ToWide(std::to_string(terms->VatPercent)) + u" %:", FormatAmount(static_cast<double>(cents.Vat) / 100)},
        {u"Amount due (" + currency + u"):", FormatAmount(static_cast<double>(cents.Due) / 100)}};
    // For the ten items of the sample e-invoice the amounts read 68 287.85, 13 657.57 and 81
    // 945.42; only the last of them is bold.
    for (int32_t y = 0; y < 3; ++y) {
      summary->GetCells(0, y)->AddText(rows[y][0], boldTextFont, rtaRight);
      summary->GetCells(1, y)->AddText(rows[y][1], y == 2 ? boldTextFont : textFont, rtaRight);
    }
    section->AddParagraph()->AddText(u"\n", boldTextFont, rtaLeft);
    section->AddParagraph()->AddItem(0, 0, std::move(summary));
  }
}

}  // namespace invoicer
