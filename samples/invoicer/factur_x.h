#pragma once
// The invoice as an e-invoice: an EN 16931 (Factur-X / ZUGFeRD COMFORT) UN/CEFACT
// Cross Industry Invoice, written from the same data and the same rounded
// amounts as the printed invoice, and carried inside it as factur-x.xml in a
// PDF/A-3b document.

#include <cstdint>
#include <string>
#include <vector>

#include "invoicer_document.h"

namespace folium {
class TFolium;
}

namespace invoicer {

// The amounts of an e-invoice in cents of its currency (euros): each line
// is its EURO price rounded to cents, the net total their sum, the VAT the
// net total at the rate rounded to cents, the amount due the two together.
struct TInvoiceTotals {
  std::vector<int64_t> Lines;
  int64_t Net = 0, Vat = 0, Due = 0;
};

TInvoiceTotals ComputeTotals(const TInvoice& invoice);

// An amount in cents as the XML writes it: "12055.42", "-0.50".
std::string CentsText(int64_t cents);

// The sample invoice with the terms an e-invoice needs: a seller in France,
// the buyer's address in France, dates, 20 % VAT; count items as
// SampleInvoice has them.
TInvoice SampleEInvoice(size_t count = 10);

// The Cross Industry Invoice of an invoice with terms (UTF-8 XML, written with
// libxml2).
std::string FacturXXml(const TInvoice& invoice);

// Makes pdf's next document a Factur-X e-invoice: PDF/A-3b with the Factur-X
// XMP schema (EN 16931 level) and the XML attached as factur-x.xml, its
// relationship to the visible invoice "Alternative".
void MakeFacturX(const TInvoice& invoice, folium::TFolium& pdf);

}  // namespace invoicer
