#pragma once
// The invoice sample's window: the invoice number and customer details in edit
// fields, the items in a list with striped rows and a total row, and a button
// that writes the invoice as PDF, asks where to save it and shows the result.

#include <vector>

#include <QWidget>

#include "invoicer_document.h"
#include "sample_desktop.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace invoicer {

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  // The window starts with the sample customer and these items.
  explicit TMainForm(std::vector<TItem> items, QWidget* parent = nullptr);

  // The invoice as the window shows it.
  TInvoice Invoice() const;

  // The save prompt, error box and viewer the window uses; the desktop's own
  // unless a test replaces them.
  folium::samples::TDesktop Desktop;

  QLineEdit* InvoiceNumber;
  QLineEdit* Name;
  QLineEdit* Address1;
  QLineEdit* Address2;
  QLineEdit* Email;
  QLineEdit* Phone;
  QLineEdit* Fax;
  QTableWidget* ItemsListView;
  QPushButton* Button;

 public slots:
  // Asks for a file name, writes the invoice there as PDF and shows it.
  void GenerateInvoice();

 private:
  // One list row per item, the grey stripes, and the total row in bold white on grey.
  void FillItemsList();

  std::vector<TItem> FItems;
};

}  // namespace invoicer
