// The styled controls that the windows rely on: the integer field's rules, the captions, buttons'
// pictures and texts, the panel roles and window dragging.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>
#include <gtest/gtest.h>

#include "ui/STButton.h"
#include "ui/STComboBox.h"
#include "ui/STEdit.h"
#include "ui/STForm.h"
#include "ui/STPanel.h"
#include "ui/WindowDrag.h"

namespace tarvik {
namespace {

struct IntegerCase {
    const char* put;
    const char* shown;
};

void PrintTo(const IntegerCase& kase, std::ostream* out)
{
    *out << '"' << kase.put << '"';
}

class IntegerTextTest : public ::testing::TestWithParam<IntegerCase> {};

// Sets the text through setText, not by typing, so no keystroke filter applies and the field's own
// rules decide what it shows. value() must then equal the shown text read as an int: for example
// "2147483648" is one past the int range and shows "0", and " 42 " is trimmed to "42".
TEST_P(IntegerTextTest, TextPutIntoTheFieldBecomesItsNumber)
{
    TSTEdit edit(QStringLiteral("edtDiscardMinuts"), QStringLiteral("تجاهل"), TInputType::Integer);
    edit.setText(QString::fromUtf8(GetParam().put));
    EXPECT_EQ(edit.text().toStdString(), GetParam().shown);
    EXPECT_EQ(edit.value(), QString::fromUtf8(GetParam().shown).toInt());
}

// The tests are named Case0 to Case10 by index, because put texts such as "" or Arabic digits
// cannot form a googletest name.
INSTANTIATE_TEST_SUITE_P(Rules, IntegerTextTest,
                         ::testing::Values(IntegerCase{"123", "123"}, IntegerCase{"", "0"}, IntegerCase{"abc", "0"},
                                           IntegerCase{"12a", "0"}, IntegerCase{" 42 ", "42"}, IntegerCase{"-7", "-7"},
                                           IntegerCase{"007", "7"}, IntegerCase{"4.5", "0"},
                                           IntegerCase{"2147483647", "2147483647"}, IntegerCase{"2147483648", "0"},
                                           IntegerCase{"١٢", "0"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// A window with an integer field and a text field, shown and active so that typing reaches them.
class FieldsWindow : public ::testing::Test {
protected:
    // The layout makes both fields children of the window, so the window deletes them. The window
    // must be active for QTest key clicks to reach the focused field; an ASSERT failing here stops
    // the test before its body runs.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(number);
        layout->addWidget(name);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    // Made when the fixture is built, before SetUp, with no parent until the layout takes it.
    TSTEdit* number = new TSTEdit(QStringLiteral("edtIpPort"), QStringLiteral("المنفذ"), TInputType::Integer);
    TSTEdit* name = new TSTEdit(QStringLiteral("edtDeviceName"), QStringLiteral("اسم الجهاز"));
};

TEST_F(FieldsWindow, IntegerFieldTakesOnlyDigitsAndBackspaceWhileTyping)
{
    QLineEdit* edit = number->edit();
    edit->setFocus();
    edit->selectAll();
    // Each typed character is filtered on its own: 4 kept, a dropped, 3 kept, - dropped, 7 kept,
    // space dropped, 0 kept, . and x dropped, which leaves "4370".
    QTest::keyClicks(edit, QStringLiteral("4a3-7 0.x"));
    EXPECT_EQ(edit->text(), QStringLiteral("4370"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("437"));
    // Three more backspaces empty "437" completely; while typing, the field does not put a 0 in
    // its place.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(edit, Qt::Key_Backspace);
    // Emptied while typing: it stays empty until the focus leaves.
    EXPECT_EQ(edit->text(), QString());
    // Moving the focus away is what turns the empty text into "0".
    name->edit()->setFocus();
    EXPECT_EQ(number->text(), QStringLiteral("0"));
}

TEST_F(FieldsWindow, IntegerFieldNormalisesPastedTextOnLeaving)
{
    QLineEdit* edit = number->edit();
    edit->setFocus();
    edit->selectAll();
    // insert goes past the key filter, so the spaces and leading zero stay until the focus leaves.
    // On leaving, " 0815 " becomes "815", trimmed and read as a number in the same way as "007"
    // becomes "7".
    edit->insert(QStringLiteral(" 0815 ")); // as a paste does
    EXPECT_EQ(edit->text(), QStringLiteral(" 0815 "));
    name->edit()->setFocus();
    EXPECT_EQ(number->text(), QStringLiteral("815"));

    edit->setFocus();
    // No selectAll this time, so the x joins "815"; wherever it lands, the text is no longer a
    // whole number and leaving turns it into "0".
    edit->insert(QStringLiteral("x"));
    name->edit()->setFocus();
    EXPECT_EQ(number->text(), QStringLiteral("0"));
}

// A text field keeps letters, signs and spaces as typed or set, with no trimming on leaving.
TEST_F(FieldsWindow, TextFieldTakesAnything)
{
    name->edit()->setFocus();
    QTest::keyClicks(name->edit(), QStringLiteral("A-1 x"));
    number->edit()->setFocus();
    EXPECT_EQ(name->text(), QStringLiteral("A-1 x"));
    name->setText(QStringLiteral("  جهاز  "));
    EXPECT_EQ(name->text(), QStringLiteral("  جهاز  "));
}

TEST(StyledControls, NamesCaptionsAndReadOnly)
{
    QWidget window;
    auto* edit = new TSTEdit(QStringLiteral("edtImportedDataDir"), QStringLiteral("مسار"), TInputType::Text, &window);
    auto* combo = new TSTComboBox(QStringLiteral("cbDeviceType"), QStringLiteral("النوع"), &window);
    combo->setItems({QStringLiteral("جهاز كف"), QStringLiteral("ZKVer3")});
    combo->setCurrentIndex(1);

    // findChild finding the controls under these names shows that the first constructor argument
    // becomes the object name.
    EXPECT_EQ(window.findChild<TSTEdit*>(QStringLiteral("edtImportedDataDir")), edit);
    EXPECT_EQ(window.findChild<TSTComboBox*>(QStringLiteral("cbDeviceType")), combo);
    EXPECT_EQ(edit->caption(), QStringLiteral("مسار"));
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_FALSE(combo->combo()->isEditable());

    // Read-only applies to the inner line edit only: the side button added afterwards still
    // clicks, and sideButtonClicked fires exactly once.
    edit->setReadOnly(true);
    EXPECT_TRUE(edit->edit()->isReadOnly());
    int clicks = 0;
    QObject::connect(edit, &TSTEdit::sideButtonClicked, [&] { ++clicks; });
    TSTButton* side = edit->addSideButton(QStringLiteral("folder"), QStringLiteral("..."));
    // The side button's name is the field's name with "Button" appended.
    EXPECT_EQ(side->objectName(), QStringLiteral("edtImportedDataDirButton"));
    EXPECT_FALSE(side->icon().isNull());
    side->click();
    EXPECT_EQ(clicks, 1);
}

// A button with a picture and a text draws them together in its middle, whatever its width and the
// reading direction: the room left and right of them is the same.
TEST(StyledControls, PictureAndTextStandTogetherInTheButtonsMiddle)
{
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        for (const QSize size : {QSize(180, 36), QSize(389, 47)}) {
            SCOPED_TRACE(testing::Message() << direction << " " << size.width());
            TSTButton button(QStringLiteral("btnImport"), QStringLiteral("بدأ إستيراد البيانات"),
                             QStringLiteral("import"));
            button.setLayoutDirection(direction);
            button.resize(size);
            const QImage image = button.grab().toImage();
            // The background is sampled at x 4, mid-height, just inside the border that the scan
            // below skips.
            const QColor background = image.pixelColor(4, size.height() / 2);
            // The columns with anything drawn on the button's face (its border left out).
            int first = -1;
            int last = -1;
            // Columns and rows 3 pixels in from each edge are scanned. A column counts as drawn
            // when any pixel in it differs from the background by more than 120 in the summed red,
            // green and blue differences; the break moves on at the first such pixel.
            for (int x = 3; x < image.width() - 3; ++x) {
                for (int y = 3; y < image.height() - 3; ++y) {
                    const QColor c = image.pixelColor(x, y);
                    if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                            std::abs(c.blue() - background.blue()) >
                        120) {
                        first = first < 0 ? x : first;
                        last = x;
                        break;
                    }
                }
            }
            ASSERT_GE(first, 0);
            // Compares the left gap with the right gap, allowing 6 pixels. For example, at width
            // 180 with first 40, last must lie between 133 and 145.
            EXPECT_NEAR(first, image.width() - 1 - last, 6) << first << " .. " << last;
        }
    }
}

// A desktop theme that puts pictures on the buttons of dialogs, as Qt's own theme for X11 does.
class TPicturesOnDialogButtons : public QProxyStyle {
public:
    // Only the hint asking whether dialog buttons have icons is answered, always with 1; every
    // other hint comes from the base style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

TEST(StyledControls, QtsDialogButtonsShowTheirTextsAloneWhereTheDesktopAddsPictures)
{
    TPicturesOnDialogButtons desktop;
    QDialogButtonBox buttons; // as in the plain message box and the folder dialog
    // The style is set before the standard buttons are made, so they are made under it.
    buttons.setStyle(&desktop);
    buttons.setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ASSERT_EQ(buttons.buttons().size(), 2);
    for (const QAbstractButton* button : buttons.buttons()) {
        EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
        EXPECT_FALSE(button->text().isEmpty());
    }
}

TEST(StyledControls, PanelRolesTakeTheProgramColours)
{
    TSTPanel strip(QStringLiteral("PnlToolBar"), TSTPanel::TRole::Toolbar);
    TSTPanel message(QStringLiteral("pnlMain"), TSTPanel::TRole::Message);
    strip.resize(100, 30);
    message.resize(100, 30);
    const QImage stripImage = strip.grab().toImage();
    const QImage messageImage = message.grab().toImage();
    // The middle pixel of each grabbed 100 by 30 panel must be its role's plain fill colour: dark
    // grey for the toolbar and blue for the message.
    EXPECT_EQ(QColor(stripImage.pixel(50, 15)), QColor(33, 33, 33));
    EXPECT_EQ(QColor(messageImage.pixel(50, 15)), QColor(30, 136, 229));
}

TEST(StyledControls, BorderlessWindowFollowsTheMouseFromItsHandle)
{
    TSTForm form(QStringLiteral("frmDrag"), TSTForm::TFrame::Borderless);
    // Kept off because the form is a stack object, and a close must not delete it.
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    auto* handle = new TSTPanel(QStringLiteral("pnlToolBar"), TSTPanel::TRole::Toolbar, &form);
    handle->setGeometry(0, 0, 200, 40);
    EnableWindowDrag(handle);
    form.resize(200, 120);
    form.move(100, 100);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Read only after the window is exposed, so that the window manager's placement is already
    // done.
    const QPoint start = form.pos();

    // Any mouse button drags, the right one too.
    QTest::mousePress(handle, Qt::RightButton, {}, QPoint(20, 20));
    QTest::mouseMove(handle, QPoint(50, 35));
    QTest::mouseRelease(handle, Qt::RightButton, {}, QPoint(50, 35));
    // The press at (20,20) and the release at (50,35) inside the handle differ by (30,15), and the
    // window must have moved by exactly that amount.
    EXPECT_EQ(form.pos(), start + QPoint(30, 15));
}

} // namespace
} // namespace tarvik
