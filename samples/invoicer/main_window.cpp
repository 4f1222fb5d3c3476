/*
 * Shows the invoice form: editable customer fields on the left, a read-only list of items priced
 * in two currencies on the right, and a button that writes the PDF. The constructor builds it all
 * once and fills the list from FItems. Edits are not tracked: Invoice reads the fields at the
 * moment of generating and takes the items from FItems, not from the grid. The button and Enter in
 * a field both lead to GenerateInvoice.
 */
#include "main_window.h"

#include <utility>

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <folium/folium.h>

namespace invoicer {

namespace {

const QColor kStripeGrey(224, 224, 224);
const QColor kTotalGrey(128, 128, 128);

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

TMainForm::TMainForm(std::vector<TItem> items, QWidget* parent)
    : QWidget(parent),
      Desktop(folium::samples::SystemDesktop(QString::fromStdU16String(kTitle))),
      FItems(std::move(items)) {
  setWindowTitle(QString::fromStdU16String(kTitle));
  setFixedSize(676, 360);

  // A count of 0 gives the customer details without items; the items come from the constructor's
  // argument.
  const TInvoice sample = SampleInvoice(0);
  auto* fields = new QFormLayout;
  fields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  fields->setHorizontalSpacing(8);
  const auto addField = [&](const QString& caption, const std::u16string& text) {
    auto* edit = new QLineEdit(Q(text), this);
    edit->setFixedWidth(170);
    fields->addRow(caption, edit);
    // Qt lets Enter press a default button only inside a dialog, and this is a plain QWidget, so
    // the fields are connected themselves.
    connect(edit, &QLineEdit::returnPressed, this, &TMainForm::GenerateInvoice);
    return edit;
  };
  InvoiceNumber = addField(tr("Invoice No."), sample.Number);
  Name = addField(tr("Name"), sample.Name);
  Address1 = addField(tr("Address 1"), sample.Address1);
  Address2 = addField(tr("Address 2"), sample.Address2);
  Email = addField(tr("E-mail"), sample.Email);
  Phone = addField(tr("Phone"), sample.Phone);
  Fax = addField(tr("Fax"), sample.Fax);

  auto* itemsGroupBox = new QGroupBox(tr(" Items "), this);
  ItemsListView = new QTableWidget(0, 3, itemsGroupBox);
  ItemsListView->setHorizontalHeaderLabels({tr("Name"), tr("Price, USD"), tr("Price, EURO")});
  // The header items exist only once the labels are set; before that horizontalHeaderItem returns
  // null.
  ItemsListView->horizontalHeaderItem(1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ItemsListView->horizontalHeaderItem(2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ItemsListView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  ItemsListView->setColumnWidth(1, 80);
  ItemsListView->setColumnWidth(2, 80);
  ItemsListView->verticalHeader()->hide();
  ItemsListView->verticalHeader()->setDefaultSectionSize(22);
  ItemsListView->setShowGrid(true);
  // Cells are read-only because Invoice would not see a change made in the grid.
  ItemsListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ItemsListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ItemsListView->setSelectionMode(QAbstractItemView::SingleSelection);
  ItemsListView->setFocusPolicy(Qt::NoFocus);
  auto* groupLayout = new QVBoxLayout(itemsGroupBox);
  groupLayout->setContentsMargins(6, 4, 6, 6);
  groupLayout->addWidget(ItemsListView);
  FillItemsList();

  Button = new QPushButton(tr("Generate Invoice"), this);
  Button->setDefault(true);
  Button->setMinimumWidth(130);
  connect(Button, &QPushButton::clicked, this, &TMainForm::GenerateInvoice);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setHorizontalSpacing(12);
  auto* left = new QVBoxLayout;
  left->addLayout(fields);
  left->addStretch();
  layout->addLayout(left, 0, 0);
  layout->addWidget(itemsGroupBox, 0, 1);
  layout->addWidget(Button, 1, 1, Qt::AlignRight);
  layout->setColumnStretch(1, 1);
  // The hint is taken after the fields are added, so it covers their full width and the stretching
  // item column cannot squeeze them.
  layout->setColumnMinimumWidth(0, left->sizeHint().width());
  InvoiceNumber->setFocus();
}

void TMainForm::FillItemsList() {
  // One row more than there are items, for the total. The rows have to exist before setItem can
  // place cells in them; the table then owns those cells.
  ItemsListView->setRowCount(static_cast<int>(FItems.size()) + 1);
  const auto setRow = [this](int row, const std::u16string& caption, double usd) {
    ItemsListView->setItem(row, 0, new QTableWidgetItem(Q(caption)));
    // USD goes to column 1 and its conversion to column 2. The total row converts the sum, so the
    // ten sample items show 68 287.84 although their rounded rows add up to 68 287.85.
    for (const auto& [column, amount] : {std::pair{1, usd}, std::pair{2, ToEuro(usd)}}) {
      auto* cell = new QTableWidgetItem(Q(FormatAmount(amount)));
      cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      ItemsListView->setItem(row, column, cell);
    }
  };
  for (size_t i = 0; i < FItems.size(); ++i) setRow(static_cast<int>(i), FItems[i].Name, FItems[i].PriceUsd);
  const int totalRow = static_cast<int>(FItems.size());
  setRow(totalRow, kTotalCaption, TotalUsd(FItems));

  // Odd rows are grey; the total row is bold white on grey.
  for (int row = 0; row <= totalRow; ++row) {
    const bool total = ItemsListView->item(row, 0)->text() == Q(kTotalCaption);
    for (int column = 0; column < 3; ++column) {
      QTableWidgetItem* cell = ItemsListView->item(row, column);
      if (total) {
        // font() returns a copy, so the changed font has to be set back on the cell.
        QFont bold = cell->font();
        bold.setBold(true);
        cell->setFont(bold);
        cell->setForeground(Qt::white);
        cell->setBackground(kTotalGrey);
      } else if (row % 2 == 1) {
        cell->setBackground(kStripeGrey);
      }
    }
  }
}

TInvoice TMainForm::Invoice() const {
  // Terms stays unset, so BuildInvoice prints the plain invoice without seller, dates or VAT.
  TInvoice invoice;
  invoice.Number = InvoiceNumber->text().toStdU16String();
  invoice.Name = Name->text().toStdU16String();
  invoice.Address1 = Address1->text().toStdU16String();
  invoice.Address2 = Address2->text().toStdU16String();
  invoice.Phone = Phone->text().toStdU16String();
  invoice.Fax = Fax->text().toStdU16String();
  invoice.Email = Email->text().toStdU16String();
  invoice.Items = FItems;
  return invoice;
}

void TMainForm::GenerateInvoice() {
  folium::samples::SaveAndOpen(this, Desktop, folium::samples::InDocuments("invoice.pdf"), [this](const std::u16string& path) {
    // A new TFolium for each run keeps one invoice's contents out of the next. The path has to be
    // set before GenerateToFile, which takes no argument.
    folium::TFolium pdf;
    BuildInvoice(Invoice(), pdf);
    pdf.SetFileName(path);
    pdf.GenerateToFile();
  });
}

}  // namespace invoicer
