// The editor window, driven offscreen with its prompts and questions replaced.

#include <filesystem>
#include <string>

#include <QAction>
#include <QApplication>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "main_window.h"
#include "qt_text.h"
#include "rtf.h"
#include "styledtext_document.h"
#include "support/test_support.h"

namespace styledtext {
namespace {

namespace t = folium::test;

// A window on the default document whose every prompt records that it was
// asked and answers as told.
struct TWindowFixture : ::testing::Test {
  // The hooks are replaced before OpenFile runs, so a failure to load the start document lands in
  // Errors and does not wait on a dialog. Each hook captures the fixture and reads its answer when
  // called, which lets a test change PromptAnswer or Answer between two commands.
  TWindowFixture() : Window(STYLEDTEXT_DATA_DIR) {
    // The open and save prompts share one counter and one answer. An empty answer stands for a
    // cancelled prompt, and that is also what PromptAnswer starts as.
    Window.OpenFilePrompt = [this](const QString&, const QString&, const QString&) { ++Prompts; return PromptAnswer; };
    Window.SaveFilePrompt = [this](const QString&, const QString&, const QString&) { ++Prompts; return PromptAnswer; };
    Window.Question = [this](const QString& text, QMessageBox::StandardButtons) {
      // Texts are appended with a newline, so a test that compares the whole string also proves
      // that nothing else was asked.
      Questions += text.toStdString() + "\n";
      return Answer;
    };
    Window.ShowError = [this](const QString& text) { Errors += text.toStdString() + "\n"; };
    Window.OpenUrl = [this](const QUrl& url) { Opened = url; };
    Window.OpenFile(STYLEDTEXT_DATA_DIR "/Description.rtf");
  }
  // Matches the full action text, mnemonic ampersand included, as in "Cu&t". ADD_FAILURE records
  // the missing name but does not end the test by itself.
  QAction* Action(const QString& text) {
    for (QAction* a : Window.findChildren<QAction*>())
      if (a->text() == text) return a;
    ADD_FAILURE() << "no action " << text.toStdString();
    return nullptr;
  }
  void Type(const QString& text) {
    // textCursor() returns a copy. Inserting through it edits the shared document, and handing it
    // back puts the editor's caret behind the new text.
    QTextCursor cursor = Window.Editor()->textCursor();
    cursor.insertText(text);
    Window.Editor()->setTextCursor(cursor);
  }

  TMainWindow Window;
  QString PromptAnswer;
  int Prompts = 0;
  QMessageBox::StandardButton Answer = QMessageBox::Cancel;
  std::string Questions, Errors;
  QUrl Opened;
};

// Compares the document rebuilt from the editor with the one read straight from the file, so a
// property lost on the way into or out of the editor shows up here.
TEST_F(TWindowFixture, OpensTheDefaultDocumentAsTheReaderReadsIt) {
  EXPECT_EQ(Window.Document(), LoadStyledText(STYLEDTEXT_DATA_DIR "/Description.rtf"));
  // A find result of 0 means the title starts with the file name; the rest of the title is left
  // open.
  EXPECT_EQ(Window.windowTitle().toStdString().find("Description.rtf - "), 0u);
  EXPECT_EQ(Window.StatusLine(), "Line:   1   Col:   1");
  EXPECT_EQ(Window.StatusModified(), "");
  Window.Editor()->moveCursor(QTextCursor::Down);
  Window.Editor()->moveCursor(QTextCursor::Right);
  Window.Editor()->moveCursor(QTextCursor::Right);
  EXPECT_EQ(Window.StatusLine(), "Line:   2   Col:   3");
  Type("x");
  EXPECT_EQ(Window.StatusModified(), "Modified");
  EXPECT_TRUE(Errors.empty()) << Errors;
}

// The empty answer must end the command after a single prompt: it returns false, opens no URL and
// leaves the scratch directory empty.
TEST_F(TWindowFixture, CancelledPdfPromptWritesNothing) {
  const std::string dir = t::ScratchDir();
  PromptAnswer.clear();
  EXPECT_FALSE(Window.GeneratePdf());
  EXPECT_EQ(Prompts, 1);
  EXPECT_TRUE(Opened.isEmpty());
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(TWindowFixture, GeneratesThePdfAndOpensIt) {
  // The font registry is process-wide, so it is filled with the known faces before the PDF is
  // generated.
  t::UseTestFonts();
  const std::string pdf = t::ScratchFile("window.pdf");
  PromptAnswer = QString::fromStdString(pdf);
  // Starting from the top makes the last check meaningful: the caret can be at the end only
  // because generating the PDF moved it there.
  Window.Editor()->moveCursor(QTextCursor::Start);
  // An ASSERT, because the checks below need the written file.
  ASSERT_TRUE(Window.GeneratePdf()) << Errors;
  EXPECT_EQ(Opened, QUrl::fromLocalFile(PromptAnswer));
  t::ExpectQpdfCheck(pdf);
  EXPECT_NE(t::Run({"pdftotext", pdf, "-"}).Output.find("What you get"), std::string::npos);
  EXPECT_TRUE(Window.Editor()->isEnabled());
  EXPECT_TRUE(Window.Editor()->textCursor().atEnd());
}

// Walks one window through Cancel, No and Yes in turn. The steps build on each other: each relies
// on the document, file name and modified state left by the one before.
TEST_F(TWindowFixture, UnsavedChangesQuestion) {
  Type("change");
  // Cancel stops FileNew, so the typed change and the old document stay.
  Answer = QMessageBox::Cancel;
  Window.FileNew();
  EXPECT_EQ(Questions, "Save changes to " STYLEDTEXT_DATA_DIR "/Description.rtf?\n");
  EXPECT_FALSE(Window.Editor()->document()->isEmpty());

  // No discards the change, and the window goes on to an empty document named "Untitled".
  Answer = QMessageBox::No;
  Window.FileNew();
  EXPECT_TRUE(Window.Editor()->document()->isEmpty());
  EXPECT_EQ(Window.FileName(), "Untitled");

  // Saving an untitled document asks for a name; a cancelled prompt keeps it unsaved.
  Type("new text");
  // Yes leads to a save, which has to prompt because there is no file name yet. The count of 1
  // shows that the cancelled save also stopped FileOpen before its own prompt.
  Answer = QMessageBox::Yes;
  PromptAnswer.clear();
  Window.FileOpen();
  EXPECT_EQ(Prompts, 1);
  EXPECT_TRUE(Window.Editor()->document()->isModified());

  const std::string path = t::ScratchFile("saved.rtf");
  // With a name supplied the save succeeds, the file reads back as the typed text, and the window
  // takes over the new name.
  PromptAnswer = QString::fromStdString(path);
  EXPECT_TRUE(Window.FileSave());
  EXPECT_EQ(LoadStyledText(path).Text(), u"new text");
  EXPECT_EQ(Window.FileName().toStdString(), path);
  // Save As onto an existing file asks first.
  Questions.clear();
  // The prompt still answers with the path just saved, so the file exists and the overwrite
  // question must come. No makes FileSaveAs return false.
  Answer = QMessageBox::No;
  EXPECT_FALSE(Window.FileSaveAs());
  EXPECT_EQ(Questions, "OK to overwrite " + path + "\n");
}

TEST_F(TWindowFixture, FormattingCommandsReachTheModel) {
  QTextCursor cursor(Window.Editor()->document());
  // NextWord stops at the start of the following word, so the selection includes the space after
  // the first one.
  cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);  // "Folium "
  Window.Editor()->setTextCursor(cursor);
  Action("Italic")->trigger();
  Action("Align Right")->trigger();
  // Italic on part of a paragraph must split it: run 0 holds exactly the selected text and run 1
  // stays upright. Alignment belongs to the whole paragraph, however little is selected.
  const TStyledDocument doc = Window.Document();
  EXPECT_TRUE(doc.Paragraphs[0].Runs[0].Format.Style.Contains(folium::TFontStyle::fsItalic));
  EXPECT_EQ(doc.Paragraphs[0].Runs[0].Text, u"Folium ");
  EXPECT_FALSE(doc.Paragraphs[0].Runs[1].Format.Style.Contains(folium::TFontStyle::fsItalic));
  EXPECT_EQ(doc.Paragraphs[0].Format.Alignment, TAlignment::Right);
  EXPECT_FALSE(Action("Cu&t")->isEnabled() && Window.Editor()->textCursor().selectedText().isEmpty());

  // Bullets for the list paragraphs and the one after them, then off again
  // (the caret is in the last, which was no list item).
  QTextCursor list(Window.Editor()->document()->findBlockByNumber(6));
  // The anchor is at the start of block 6 and the caret at the start of block 10. Block 10 has no
  // selected characters, yet it counts as part of the selection.
  list.setPosition(Window.Editor()->document()->findBlockByNumber(10).position(), QTextCursor::KeepAnchor);
  Window.Editor()->setTextCursor(list);
  EXPECT_FALSE(Action("Bullets")->isChecked());
  // setChecked acts only when the state changes, so the unchecked state tested just above is
  // needed for this call to reach the editor.
  Action("Bullets")->setChecked(true);
  for (int i = 6; i <= 10; ++i) EXPECT_TRUE(Window.Document().Paragraphs[static_cast<size_t>(i)].Format.Bullet) << i;
  Action("Bullets")->setChecked(false);
  for (int i = 6; i <= 10; ++i) EXPECT_FALSE(Window.Document().Paragraphs[static_cast<size_t>(i)].Format.Bullet) << i;
}

TEST_F(TWindowFixture, RulerMarkersFollowAndSetTheIndents) {
  // A fixed window size keeps the ruler's width the same between runs.
  Window.resize(824, 460);
  // The justified paragraph: first indent 20 points, no left or right indent.
  QTextCursor cursor(Window.Editor()->document()->findBlockByNumber(3));
  Window.Editor()->setTextCursor(cursor);
  TRuler* ruler = Window.Ruler();
  // Points become pixels at 4/3 in whole numbers: 20 * 4 / 3 is 26, and the offset of 2 gives 28.
  EXPECT_EQ(ruler->MarkerLeft(TRuler::mkFirst), 20 * 4 / 3 + 2);
  EXPECT_EQ(ruler->MarkerLeft(TRuler::mkLeft), 2);
  // 6 * 4 / 3 is 8, so the marker is 14 pixels short of the ruler's width. The drag below starts
  // from this place.
  EXPECT_EQ(ruler->MarkerLeft(TRuler::mkRight), ruler->width() - 6 * 4 / 3 - 6);
  // Dragging the left marker 40 pixels right: (2 + 40 + 5 - 6) * 3/4 = 30 points.
  ruler->Drag(TRuler::mkLeft, 40);
  TParagraph p = Window.Document().Paragraphs[3];
  EXPECT_EQ(p.Format.LeftIndent, 30 * 20);
  // The first indent is relative to the left one: 30 - 10 is still 20 points, stored as -200.
  EXPECT_EQ(p.Format.FirstIndent, (20 - 30) * 20);  // the first line stays where its marker is
  // The right marker 20 pixels left: (width + 5 - (width - 14 - 20) - 2) * 3/4 - 12 = 15 points.
  ruler->Drag(TRuler::mkRight, -20);
  EXPECT_EQ(Window.Document().Paragraphs[3].Format.RightIndent, 15 * 20);
}

TEST_F(TWindowFixture, DroppedFileOpensAfterTheQuestion) {
  const std::string path = t::ScratchFile("dropped.txt");
  t::WriteFile(path, "dropped line one\ndropped line two\n");
  // The change makes the document modified, so the drop has to ask before it replaces it; No lets
  // the dropped file in.
  Type("change");
  Answer = QMessageBox::No;
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  EXPECT_TRUE(Window.DropFiles(mime));
  EXPECT_FALSE(Questions.empty());
  EXPECT_EQ(Window.Document().Text(), u"dropped line one\ndropped line two\n");
  EXPECT_EQ(Window.FileName().toStdString(), path);
}

TEST_F(TWindowFixture, UnreadableFileIsReportedAndChangesNothing) {
  const std::string path = t::ScratchFile("deep.rtf");
  // The 5000 open groups are far beyond the depth of 1000 named in the expected message.
  t::WriteFile(path, "{\\rtf1" + std::string(5000, '{'));
  const std::u16string before = Window.Document().Text();
  EXPECT_FALSE(Window.OpenFile(QString::fromStdString(path)));
  EXPECT_NE(Errors.find("nested more than 1000 deep"), std::string::npos) << Errors;
  // The old text must survive, so a failed load may not clear the editor first.
  EXPECT_EQ(Window.Document().Text(), before);
}

}  // namespace
}  // namespace styledtext
