#pragma once
// The invoice sample's document, free of any window toolkit: the invoice number
// in the page header, two borderless tables of customer details and an item
// table built from nested tables, with striped rows, a total row and a header
// row that repeats on every page.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folium {
class TFolium;
}

namespace invoicer {

// The program's title: the window's caption.
inline constexpr char16_t kTitle[] = u"Folium Invoice Demo";

// US dollars to the euro: a EURO price is the USD price divided by this.
inline constexpr double kEuroRate = 1.209;

// The caption of the list's last row and the text of the invoice's total row.
inline constexpr char16_t kTotalCaption[] = u"Total:";

struct TItem {
  std::u16string Name;
  double PriceUsd = 0;
};

// A party of an e-invoice: its address as the XML gives it (Country the
// ISO 3166 code), its VAT identifier and e-mail address when known.
struct TParty {
  std::u16string Name, Street, Postcode, City, Country, VatId, Email;
};

// What an invoice that is also an e-invoice adds: the seller, the buyer as a
// party, the dates (yyyymmdd), the currency of the amounts (the EURO column)
// and the VAT rate every item is charged at.
struct TInvoiceTerms {
  TParty Seller, Buyer;
  std::string IssueDate, DueDate;
  std::string Currency = "EUR";
  int32_t VatPercent = 20;
};

struct TInvoice {
  std::u16string Number;
  std::u16string Name, Address1, Address2;
  std::u16string Phone, Fax, Email;
  std::vector<TItem> Items;
  // Set for an e-invoice: the printed invoice then shows the seller, the
  // dates, and below the items the net total, the VAT and the amount due,
  // each EURO amount rounded to cents as the XML has it.
  std::optional<TInvoiceTerms> Terms;
};

// The sample customer with the ten sample items, repeated to make count rows.
TInvoice SampleInvoice(size_t count = 10);

double ToEuro(double usd);
double TotalUsd(const std::vector<TItem>& items);

// An amount as "### ###.00": rounded to cents, the digits grouped by three
// with spaces ("82 560.00", "665.00", "1 234 567.00").
std::u16string FormatAmount(double value);

// Fills pdf with the invoice on A4 pages with 5 mm margins.
void BuildInvoice(const TInvoice& invoice, folium::TFolium& pdf);

}  // namespace invoicer
