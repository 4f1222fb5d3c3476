#pragma once
// The invoice sample's window: the invoice number and customer details in edit
// fields, the items in a list with striped rows and a total row, and a button
// that writes the invoice as PDF, asks where to save it and shows the result.

#include <functional>
#include <vector>

#include <QWidget>

#include "invoicer_document.h"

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

  // Asks for the file to write, starting at initialPath; an empty result means
  // the user cancelled. Defaults to the desktop's save dialog.
  std::function<QString(QWidget* parent, const QString& initialPath, const QString& filter)> AskFileName;
  // Tells the user that generating failed. Defaults to a critical message box.
  std::function<void(QWidget* parent, const QString& message)> ShowError;
  // Shows the finished file. Defaults to the desktop's viewer for PDF files.
  std::function<void(const QString& path)> OpenFile;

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
  // Asks for a file name, writes the invoice there as PDF and opens it.
  void GenerateInvoice();

 private:
  // One list row per item, the grey stripes, and the total row in bold white on grey.
  void FillItemsList();

  std::vector<TItem> FItems;
};

}  // namespace invoicer
