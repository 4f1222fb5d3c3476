/*
 * Turns an invoice into UN/CEFACT Cross Industry Invoice XML and embeds that XML in a PDF/A-3b
 * document. FacturXXml takes its amounts in whole cents from ComputeTotals and streams them
 * through TWriter, which builds the text in memory; MakeFacturX attaches the result and describes
 * it in XMP metadata. The printed invoice calls ComputeTotals too, so its totals and the XML agree
 * to the cent. Writing is forward-only: elements appear in the order of the calls, and each Start
 * needs its own End.
 */
#include "factur_x.h"

#include <libxml/xmlwriter.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include <folium/folium.h>

using namespace folium;

namespace invoicer {
namespace {

// The prefixes are literal text in the element names, and nothing here resolves them. They get
// their meaning from the xmlns attributes FacturXXml puts on the root, so a changed prefix has to
// change in both places.
constexpr const char* kRsm = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
constexpr const char* kRam = "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100";
constexpr const char* kUdt = "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100";
constexpr const char* kQdt = "urn:un:unece:uncefact:data:standard:QualifiedDataType:100";

const xmlChar* X(const std::string& s) noexcept { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// The libxml2 writer, each call checked.
class TWriter {
 public:
  TWriter() : FBuffer(xmlBufferCreate(), xmlBufferFree) {
    if (FBuffer) FWriter.reset(xmlNewTextWriterMemory(FBuffer.get(), 0));
    if (!FWriter) throw std::runtime_error("cannot start the invoice XML");
    Check(xmlTextWriterSetIndent(FWriter.get(), 1));
    Check(xmlTextWriterSetIndentString(FWriter.get(), X("  ")));
    Check(xmlTextWriterStartDocument(FWriter.get(), nullptr, "UTF-8", nullptr));
  }
  static void Check(int result) {
    if (result < 0) throw std::runtime_error("cannot write the invoice XML");
  }
  // Leaves the start tag unfinished, so Attribute has to come before any Text or child Start;
  // libxml2 refuses an attribute after those.
  TWriter& Start(const std::string& name) {
    Check(xmlTextWriterStartElement(FWriter.get(), X(name)));
    return *this;
  }
  TWriter& Attribute(const std::string& name, const std::string& value) {
    Check(xmlTextWriterWriteAttribute(FWriter.get(), X(name), X(value)));
    return *this;
  }
  TWriter& Text(const std::string& text) {
    Check(xmlTextWriterWriteString(FWriter.get(), X(text)));
    return *this;
  }
  TWriter& End() {
    Check(xmlTextWriterEndElement(FWriter.get()));
    return *this;
  }
  TWriter& Element(const std::string& name, const std::string& text) { return Start(name).Text(text).End(); }
  // A date as CII writes it: format 102 (yyyymmdd).
  TWriter& Date(const std::string& name, const std::string& yyyymmdd) {
    return Start(name).Start("udt:DateTimeString").Attribute("format", "102").Text(yyyymmdd).End().End();
  }
  // EndDocument closes whatever is still open, and the flush moves the writer's pending output
  // into the buffer; without it the string could lack its tail.
  std::string Finish() {
    Check(xmlTextWriterEndDocument(FWriter.get()));
    Check(xmlTextWriterFlush(FWriter.get()));
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(FBuffer.get())),
                       static_cast<size_t>(xmlBufferLength(FBuffer.get())));
  }

 private:
  // Declared before FWriter so that it is destroyed after it: freeing the writer can still flush
  // into this buffer.
  std::unique_ptr<xmlBuffer, void (*)(xmlBuffer*)> FBuffer;
  std::unique_ptr<xmlTextWriter, void (*)(xmlTextWriter*)> FWriter{nullptr, xmlFreeTextWriter};
};

std::string U8(const std::u16string& text) { return WideToUtf8(text); }

void Party(TWriter& w, const char* element, const TParty& party) {
  w.Start(element).Element("ram:Name", U8(party.Name));
  w.Start("ram:PostalTradeAddress")
      .Element("ram:PostcodeCode", U8(party.Postcode))
      .Element("ram:LineOne", U8(party.Street))
      .Element("ram:CityName", U8(party.City))
      .Element("ram:CountryID", U8(party.Country))
      .End();
  if (!party.Email.empty())
    w.Start("ram:URIUniversalCommunication")
        .Start("ram:URIID")
        .Attribute("schemeID", "EM")
        .Text(U8(party.Email))
        .End()
        .End();
  // A missing VAT identifier or e-mail address leaves out the whole element instead of writing an
  // empty one. The sample's buyer, for example, has no VatId.
  if (!party.VatId.empty())
    w.Start("ram:SpecifiedTaxRegistration").Start("ram:ID").Attribute("schemeID", "VA").Text(U8(party.VatId)).End().End();
  w.End();
}

}  // namespace

TInvoiceTotals ComputeTotals(const TInvoice& invoice) {
  TInvoiceTotals totals;
  for (const TItem& item : invoice.Items) {
    // Each line is rounded before it is added, so Net is the exact sum of the lines: 14575.00 /
    // 1.209 = 12055.4177 becomes 1205542 cents. The ten sample items give a Net of 6828785, where
    // converting their USD sum at once would give 6828784.
    totals.Lines.push_back(std::llround(ToEuro(item.PriceUsd) * 100));
    totals.Net += totals.Lines.back();
  }
  // Without terms the rate is 0, the added 50 divides away to 0 and Due equals Net. At 20 % a net
  // of 6828785 gives (136575700 + 50) / 100 = 1365757. Integer division truncates towards zero,
  // hence the -50 for a negative net.
  const int32_t rate = invoice.Terms ? invoice.Terms->VatPercent : 0;
  // Half a cent rounds away from zero, as the VAT rules round.
  totals.Vat = (totals.Net * rate + (totals.Net >= 0 ? 50 : -50)) / 100;
  totals.Due = totals.Net + totals.Vat;
  return totals;
}

std::string CentsText(int64_t cents) {
  // The sign is kept apart from the digits, because -50 / 100 is 0 and would lose it. A fraction
  // of one digit is padded, so 5 cents becomes "0.05".
  const int64_t magnitude = cents < 0 ? -cents : cents;
  std::string fraction = std::to_string(magnitude % 100);
  if (fraction.size() < 2) fraction.insert(0, "0");
  return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

TInvoice SampleEInvoice(size_t count) {
  TInvoice invoice = SampleInvoice(count);
  invoice.Address1 = u"12 quai du Port";
  invoice.Address2 = u"13002 Marseille, France";
  invoice.Phone = u"+33 4 91 55 01 47";
  invoice.Fax = u"+33 4 91 55 01 48";
  TInvoiceTerms terms;
  terms.Seller = {u"Folium Office Systems SARL", u"8 rue des Archives", u"75004", u"Paris", u"FR",
                  u"FR32123456789", u"billing@folium-office.example"};
  // Built after the invoice's address was replaced, so the printed customer and the XML buyer
  // share name, street and e-mail. Postcode and city are repeated here as separate fields and have
  // to match Address2.
  terms.Buyer = {invoice.Name, invoice.Address1, u"13002", u"Marseille", u"FR", u"", invoice.Email};
  terms.IssueDate = "20261218";
  terms.DueDate = "20270117";
  invoice.Terms = terms;
  return invoice;
}

std::string FacturXXml(const TInvoice& invoice) {
  if (!invoice.Terms) throw std::invalid_argument("the invoice has no e-invoice terms");
  const TInvoiceTerms& terms = *invoice.Terms;
  const TInvoiceTotals totals = ComputeTotals(invoice);
  const std::string rate = std::to_string(terms.VatPercent);
  TWriter w;
  w.Start("rsm:CrossIndustryInvoice")
      .Attribute("xmlns:rsm", kRsm)
      .Attribute("xmlns:qdt", kQdt)
      .Attribute("xmlns:ram", kRam)
      .Attribute("xmlns:udt", kUdt);
  w.Start("rsm:ExchangedDocumentContext")
      .Start("ram:GuidelineSpecifiedDocumentContextParameter")
      .Element("ram:ID", "urn:cen.eu:en16931:2017")
      .End()
      .End();
  w.Start("rsm:ExchangedDocument").Element("ram:ID", U8(invoice.Number)).Element("ram:TypeCode", "380");
  w.Date("ram:IssueDateTime", terms.IssueDate).End();

  w.Start("rsm:SupplyChainTradeTransaction");
  for (size_t i = 0; i < invoice.Items.size(); ++i) {
    // The billed quantity is fixed at 1, so this one amount serves as both unit price and line
    // total.
    const std::string amount = CentsText(totals.Lines[i]);
    w.Start("ram:IncludedSupplyChainTradeLineItem");
    w.Start("ram:AssociatedDocumentLineDocument").Element("ram:LineID", std::to_string(i + 1)).End();
    w.Start("ram:SpecifiedTradeProduct").Element("ram:Name", U8(invoice.Items[i].Name)).End();
    w.Start("ram:SpecifiedLineTradeAgreement")
        .Start("ram:NetPriceProductTradePrice")
        .Element("ram:ChargeAmount", amount)
        .End()
        .End();
    w.Start("ram:SpecifiedLineTradeDelivery")
        .Start("ram:BilledQuantity")
        .Attribute("unitCode", "C62")
        .Text("1")
        .End()
        .End();
    // Leaves the settlement and its tax element open. The next statement closes the tax; the two
    // End calls at the foot of the loop close the settlement and the line item.
    w.Start("ram:SpecifiedLineTradeSettlement").Start("ram:ApplicableTradeTax").Element("ram:TypeCode", "VAT");
    w.Element("ram:CategoryCode", "S").Element("ram:RateApplicablePercent", rate).End();
    w.Start("ram:SpecifiedTradeSettlementLineMonetarySummation").Element("ram:LineTotalAmount", amount).End();
    w.End().End();
  }
  w.Start("ram:ApplicableHeaderTradeAgreement");
  Party(w, "ram:SellerTradeParty", terms.Seller);
  Party(w, "ram:BuyerTradeParty", terms.Buyer);
  w.End();
  w.Start("ram:ApplicableHeaderTradeDelivery").End();
  w.Start("ram:ApplicableHeaderTradeSettlement").Element("ram:InvoiceCurrencyCode", terms.Currency);
  // One tax block is enough, since all items are charged at the same rate; its basis is therefore
  // the whole net total.
  w.Start("ram:ApplicableTradeTax").Element("ram:CalculatedAmount", CentsText(totals.Vat)).Element("ram:TypeCode", "VAT");
  w.Element("ram:BasisAmount", CentsText(totals.Net))
      .Element("ram:CategoryCode", "S")
      .Element("ram:RateApplicablePercent", rate)
      .End();
  w.Start("ram:SpecifiedTradePaymentTerms").Date("ram:DueDateDateTime", terms.DueDate).End();
  // No allowances, charges or prepayments are written, so the tax basis repeats the line total and
  // the payable amount repeats the grand total.
  w.Start("ram:SpecifiedTradeSettlementHeaderMonetarySummation")
      .Element("ram:LineTotalAmount", CentsText(totals.Net))
      .Element("ram:TaxBasisTotalAmount", CentsText(totals.Net))
      .Start("ram:TaxTotalAmount")
      .Attribute("currencyID", terms.Currency)
      .Text(CentsText(totals.Vat))
      .End()
      .Element("ram:GrandTotalAmount", CentsText(totals.Due))
      .Element("ram:DuePayableAmount", CentsText(totals.Due))
      .End();
  w.End();  // ApplicableHeaderTradeSettlement
  w.End();  // SupplyChainTradeTransaction
  w.End();  // CrossIndustryInvoice
  return w.Finish();
}

void MakeFacturX(const TInvoice& invoice, TFolium& pdf) {
  // Starting from the current options keeps the caller's other settings; the standards and XMP
  // schemas are replaced, not added to.
  TPdfOptions options = pdf.GetPdfOptions();
  options.Standards = {TPdfStandard::kPdfA3b};
  TXmpSchema fx;
  fx.Description = "Factur-X PDFA Extension Schema";
  fx.NamespaceUri = "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#";
  fx.Prefix = "fx";
  // The file name has to equal the attachment's Name below, and the conformance level has to fit
  // the guideline identifier in the XML.
  fx.Properties = {
      {"DocumentFileName", "factur-x.xml", "Text", "external", "The name of the embedded XML document"},
      {"DocumentType", "INVOICE", "Text", "external", "The type of the hybrid document in capital letters"},
      {"Version", "1.0", "Text", "external", "The actual version of the standard applying to the embedded XML document"},
      {"ConformanceLevel", "EN 16931", "Text", "external",
       "The conformance level of the embedded XML document"},
  };
  options.XmpSchemas = {fx};
  pdf.SetPdfOptions(options);
  if (pdf.GetPdfTitle().empty()) pdf.SetPdfTitle(u"Invoice No. " + invoice.Number);
  TPdfAttachment xml;
  xml.Name = "factur-x.xml";
  xml.Data = FacturXXml(invoice);
  xml.MimeType = "text/xml";
  xml.Description = "Factur-X invoice";
  xml.Relationship = "Alternative";
  pdf.AddAttachment(std::move(xml));
}

}  // namespace invoicer
