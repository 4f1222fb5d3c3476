// Reads a Factur-X invoice back with factur-x-kit, a reader of hybrid
// invoices that shares nothing with Folium: from the PDF (its attached
// factur-x.xml) and from the XML written on its own.
//
//   node read_invoice.mjs INVOICE.pdf INVOICE.xml
//
// Prints what it read as one JSON object (profile, parties, line amounts,
// totals, the reader's own validation of the business rules); exits 1 when
// the two reads differ or the reader finds the invoice invalid.
import fs from 'node:fs';
import { isDeepStrictEqual } from 'node:util';
import { FacturX } from 'factur-x-kit';

const [pdfPath, xmlPath] = process.argv.slice(2);
const fromPdf = await FacturX.fromPDF(new Uint8Array(fs.readFileSync(pdfPath)));
// The reader parses a Buffer (as it hands itself the attached file), not a bare Uint8Array.
const fromXml = await FacturX.fromXML(fs.readFileSync(xmlPath));
const o = fromPdf.object;
const validation = fromPdf.validate();
const read = {
  profile: o.profile,
  id: o.document.id,
  currency: o.document.currency,
  seller: o.seller.name,
  sellerVat: o.seller.taxIdentification?.vatId,
  buyer: o.buyer.name,
  lines: o.invoiceLines.map((line) => line.settlement.lineTotals.netTotal),
  net: o.totals.netTotal,
  vat: o.totals.taxTotal.map((t) => t.amount),
  breakdown: o.totals.taxBreakdown.map((t) => [t.categoryCode, t.rateApplicablePercent, t.basisAmount, t.calculatedAmount]),
  gross: o.totals.grossTotal,
  due: o.totals.openAmount,
  valid: validation.valid,
  errors: validation.errors ?? [],
  samePdfAndXml: isDeepStrictEqual(o, fromXml.object),
};
console.log(JSON.stringify(read));
process.exit(read.valid && read.samePdfAndXml ? 0 : 1);
