// The shared controls, offscreen: notifications and their queue on the virtual clock, points, images,
// buttons, the principal copy, pictures through the cache, and the navigator's routes and sheets.
#include "app_fixture.h"
#include "await.h"
#include "await_advancing.h"
#include "test_http_server.h"

#include "app/app.h"
#include "core/diagnostics/file_logger.h"
#include "core/navigation/navigator.h"
#include "feature/widgets/home_mobile_header.h"
#include "core/platform/clipboard.h"
#include "core/platform/platform.h"
#include "core/platform/qt_services.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/default_image.h"
#include "feature/widgets/default_snack_bar.h"
#include "feature/widgets/principal_id.h"
#include "feature/widgets/quenlo_points.h"
#include "feature/widgets/rounded_image.h"
#include "feature/widgets/text_table.h"
#include "feature/widgets/text_view.h"

#include <QApplication>
#include <QBuffer>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QToolTip>

namespace qn {
namespace {

using namespace std::chrono_literals;

// Shared controls are shown in one plain window and worked by mouse, keys and a clock that the
// tests move by hand, so notification times can be checked to the millisecond. Notifications live
// in a single DefaultSnackBar instance, which toast() looks into; a test that needs a fresh one
// calls reset() first, or its message would queue behind the last. The navigator tests build a
// MyApp of their own, since pages and sheets are stacked there. Closing may finish in the event
// loop, so processEvents() runs before a stack or a deleted widget is checked.
class ControlsTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        window.resize(1000, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    [[nodiscard]] static SnackBarToast* toast() { return DefaultSnackBar::instance().current(); }
    // Compared before and after an action, because the log may already hold entries.
    [[nodiscard]] size_t errorLogSize() { return test::await(FileLogger::readLogs()).size(); }

    QWidget window;
};

TEST_F(ControlsTest, NotificationsQueueOneAtATimeFiveSecondsEachThenFade)
{
    showSnackBar(&window, QStringLiteral("first"));
    // The third argument marks the message as an error, which has to survive the wait in the
    // queue.
    showSnackBar(&window, QStringLiteral("second"), true);
    showSnackBar(&window, QStringLiteral("third"));
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), QStringLiteral("first"));
    EXPECT_FALSE(toast()->isError());
    // The one on screen is not counted: three messages less the first leave two waiting.
    EXPECT_EQ(DefaultSnackBar::instance().waiting(), 2);
    EXPECT_EQ(window.findChildren<SnackBarToast*>().size(), 1) << "never two at once";

    // One millisecond short of five seconds the toast is still fully opaque.
    clock->advance(4999ms);
    EXPECT_EQ(toast()->message(), QStringLiteral("first"));
    EXPECT_DOUBLE_EQ(toast()->opacity(), 1.0);
    // The first millisecond completes the five seconds; the other 175 lead halfway into a 350 ms
    // fade, where the opacity lies strictly between 0 and 1.
    clock->advance(1ms + 175ms);
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), QStringLiteral("first")) << "fading out";
    EXPECT_LT(toast()->opacity(), 1.0);
    EXPECT_GT(toast()->opacity(), 0.0);
    // The second half of the fade ends the first toast, and the next in the queue takes its place
    // without a gap.
    clock->advance(175ms);
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), QStringLiteral("second"));
    EXPECT_TRUE(toast()->isError());
    EXPECT_EQ(window.findChildren<SnackBarToast*>().size(), 1);

    // One full turn is 5000 ms on show and 350 ms of fading.
    clock->advance(5350ms);
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), QStringLiteral("third"));
    clock->advance(5350ms);
    EXPECT_EQ(toast(), nullptr);
    EXPECT_TRUE(window.findChildren<SnackBarToast*>().isEmpty());

    // The queue starts again for a later notification.
    showSnackBar(&window, QStringLiteral("later"));
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), QStringLiteral("later"));
}

TEST_F(ControlsTest, NotificationPlacementAndWidthRule)
{
    // 399 and 400 lie on either side of the limit. Below 400 the toast may take nine tenths of the
    // window, 359.1 at 399; from 400 on it stops at 320, so the slightly wider window gets the
    // narrower toast.
    for (const int width : {399, 400, 1000}) {
        // Without this the next message would wait behind the one from the previous width, and
        // that one would be measured again.
        DefaultSnackBar::instance().reset();
        window.resize(width, 700);
        showSnackBar(&window, QStringLiteral("A rather long message that certainly needs more than one line of text to be shown in full, "
                                             "and then more than two lines, so that it has to be cut somewhere near here at the end"));
        ASSERT_NE(toast(), nullptr);
        const QRect box = toast()->geometry();
        EXPECT_LE(box.width(), width >= 400 ? 320.0 : width * 0.9) << width;
        // QRect::right() and bottom() are one less than the true edge, hence the + 1. The toast
        // keeps 24 pixels from the right side and 50 from the bottom.
        EXPECT_EQ(box.right() + 1, width - 24) << width;
        EXPECT_EQ(box.bottom() + 1, 700 - 50) << width;
        auto* text = toast()->findChild<TextView*>(QStringLiteral("snackBarMessage"));
        ASSERT_NE(text, nullptr);
        const QStringList lines = text->linesFor(text->width());
        ASSERT_EQ(lines.size(), 2) << "at most two lines";
        // U+2026 is the ellipsis that marks the cut.
        EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    }
    // A short message takes only the room it needs.
    DefaultSnackBar::instance().reset();
    showSnackBar(&window, QStringLiteral("Saved"));
    EXPECT_LT(toast()->width(), 200);
}

TEST_F(ControlsTest, ANotificationWithoutAScreenIsLoggedAndNothingIsShown)
{
    const size_t before = errorLogSize();
    // With no widget there is no window to show the message in; the call must come back normally
    // and leave a log entry.
    showSnackBar(nullptr, QStringLiteral("nowhere"));
    EXPECT_EQ(toast(), nullptr);
    const auto entries = test::await(FileLogger::readLogs());
    ASSERT_EQ(entries.size(), before + 1);
    // The newest entry is the last one in the list.
    EXPECT_TRUE(QString::fromStdString(entries.back()["message"].get<std::string>()).startsWith(QStringLiteral("Failed on Show SnackBar ")));
}

TEST_F(ControlsTest, PointsWithAndWithoutTitle)
{
    QuenloPoints titled(1234.5, {.title = QStringLiteral("Total Balance")}, &window);
    QuenloPoints plain(0.1234, {}, &window);
    titled.show();
    plain.show();
    // The value gets a thousands separator and, at this size, two decimals.
    EXPECT_EQ(titled.valueText(), QStringLiteral("1,234.50"));
    EXPECT_NE(titled.findChild<TextView*>(QStringLiteral("pointsTitle")), nullptr);
    // Without a title the label isn't created at all, so it takes no room in the layout.
    EXPECT_EQ(plain.findChild<TextView*>(QStringLiteral("pointsTitle")), nullptr);
    EXPECT_EQ(plain.sizeHint().height(), 24) << "no title line and no gap: just the value row";
    // The value row of 24 plus two further parts of 16 each make at least 56.
    EXPECT_GE(titled.sizeHint().height(), 24 + 16 + 16);
    // A negative amount is shown as plain 0, with neither sign nor decimals.
    plain.setValue(-2);
    EXPECT_EQ(plain.valueText(), QStringLiteral("0"));
}

TEST_F(ControlsTest, ImagesPickTheVectorBranchWhenThePathContainsSvg)
{
    // The test is for ".svg" anywhere in the path, so this name counts as a vector although it
    // ends in .png.
    EXPECT_TRUE(DefaultImage::isVector(QStringLiteral("assets/images/logo.svg.png")));
    EXPECT_TRUE(DefaultImage::isVector(QStringLiteral("assets/icons/ic_quenlo.svg")));
    EXPECT_FALSE(DefaultImage::isVector(QStringLiteral("assets/images/logo_quenlo.png")));
    // Every asset the screens name is in the bundle and draws something; tinted icons take the tint.
    for (const char* path : {"assets/icons/ic_quenlo.svg", "assets/icons/ic_history.svg", "assets/icons/ic_gift.svg", "assets/icons/ic_logout.svg",
                             "assets/icons/ic_arrow_right.svg", "assets/icons/ic_phone.svg", "assets/icons/ic_refresh.svg", "assets/icons/ic_x.svg",
                             "assets/icons/ic_xverified.svg", "assets/icons/ic_referral.svg", "assets/icons/ic_close_black.svg",
                             "assets/icons/ic_default_profile.svg", "assets/icons/ic_globe.svg", "assets/images/logo_quenlo.png",
                             "assets/images/logo_quenlo_short.png", "assets/images/logo_quenlo_x.png", "assets/images/referral_info_2.png",
                             "assets/images/referral_page.png"}) {
        const QImage drawn = DefaultImage::render(QString::fromLatin1(path), QSize(40, 40), std::nullopt, 1).toImage();
        // Counts pixels that are not fully transparent. A picture that is missing or blank would
        // leave this at 0 of the 1600, well under the limit of 20.
        int opaque = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                opaque += qAlpha(drawn.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(opaque, 20) << path;
    }
    const QImage tinted = DefaultImage::render(QStringLiteral("assets/icons/ic_quenlo.svg"), QSize(24, 24), QColor(0xFF, 0xEE, 0x54), 1).toImage();
    for (int y = 0; y < tinted.height(); ++y) {
        for (int x = 0; x < tinted.width(); ++x) {
            // Pixels at a smoothed edge are partly transparent and their colour may be off by
            // rounding, so the exact tint is asked of fully opaque ones.
            if (qAlpha(tinted.pixel(x, y)) == 255) {
                ASSERT_EQ(QColor(tinted.pixel(x, y)).rgb(), QColor(0xFF, 0xEE, 0x54).rgb());
            }
        }
    }
    // Sharp at 2×: the pixmap carries twice the pixels.
    const QPixmap hiDpi = DefaultImage::render(QStringLiteral("assets/icons/ic_gift.svg"), QSize(24, 24), std::nullopt, 2);
    // 24 logical pixels at a ratio of 2 make 48 real ones; the ratio stored in the pixmap lets it
    // still be drawn at 24.
    EXPECT_EQ(hiDpi.size(), QSize(48, 48));
    EXPECT_DOUBLE_EQ(hiDpi.devicePixelRatio(), 2.0);
}

TEST_F(ControlsTest, ButtonRunsItsActionAlsoWhileLoadingAndFromTheKeyboard)
{
    int runs = 0;
    // The loading state must not block the action, so it stays on for the whole test.
    DefaultButton button(QStringLiteral("Go"), {.loading = true}, [&runs] { ++runs; }, &window);
    button.resize(200, 52);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    button.setFocus();
    QTest::keyClick(&button, Qt::Key_Return);
    QTest::keyClick(&button, Qt::Key_Space);
    // One click, one Return and one Space: each key press runs the action exactly once.
    EXPECT_EQ(runs, 3);
}

TEST_F(ControlsTest, PrincipalIdCopiesAndConfirmsOnlyWhileShown)
{
    PrincipalId button(QStringLiteral("2vxsx-fae"), &window);
    button.resize(300, 44);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    processEvents();
    EXPECT_EQ(Platform::clipboard().text(), QStringLiteral("2vxsx-fae"));
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), QStringLiteral("Principal ID Copied to Clipboard"));
    EXPECT_FALSE(toast()->isError());

    // Clears the first confirmation, so that it does not stay on screen into the next part.
    DefaultSnackBar::instance().reset();
    PrincipalId empty(QString(), &window);
    empty.show();
    QTest::mouseClick(&empty, Qt::LeftButton);
    processEvents();
    // The clipboard held the first principal until now, so an empty text proves that the copy
    // really took place.
    EXPECT_EQ(Platform::clipboard().text(), QString()) << "an empty principal is copied as an empty text";

    // Needed for the last check: a confirmation left over from the previous click would make
    // toast() non-null.
    DefaultSnackBar::instance().reset();
    empty.setPrincipal(QStringLiteral("aaaaa-aa"));
    empty.hide();
    // A hidden button can't be hit with the mouse, so click() runs its action directly. The text
    // is copied all the same, and just the confirmation is left out.
    empty.click();
    processEvents();
    EXPECT_EQ(Platform::clipboard().text(), QStringLiteral("aaaaa-aa"));
    EXPECT_EQ(toast(), nullptr) << "no confirmation for a button that is not shown";
}

TEST_F(ControlsTest, APictureIsFetchedOnceForEveryImageThatShowsIt)
{
    test::TestHttpServer server;
    QImage picture(8, 8, QImage::Format_ARGB32);
    // The picture is drawn and encoded in memory, so the test needs no image file.
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    server.route("/avatar.png", {200, "image/png", png, false});
    auto cache = std::make_shared<QtImageCache>(supportDir() + QStringLiteral("/pictures"));
    // Has to come before the first RoundedImage, since the images are given an address and no
    // cache.
    Platform::registerImageCache(cache);
    const QString address = server.origin() + QStringLiteral("/avatar.png");
    RoundedImage first(address, 48, &window);
    // Another size of the same address, asked for while the first request may still be under way.
    // It has to share that request, because the picture is kept by address and not by size.
    RoundedImage second(address, 40, &window);
    ASSERT_TRUE(test::waitUntil([&] { return first.hasPicture() && second.hasPicture(); }));
    RoundedImage third(address, 48, &window);
    // Checked straight after construction, without running the event loop, so the picture must
    // come from the cache and not from a new request.
    EXPECT_TRUE(third.hasPicture()) << "a picture already fetched is there at once";
    EXPECT_EQ(cache->requestCount(), 1);
    EXPECT_EQ(server.requests.size(), 1);
    // No route answers this path, but the request still reaches the server and is the second one
    // it counts.
    RoundedImage broken(server.origin() + QStringLiteral("/missing.png"), 48, &window);
    // Not an http address, so it has to stay without a picture.
    RoundedImage notHttp(QStringLiteral("file:///etc/passwd"), 48, &window);
    test::waitUntil([&] { return server.requests.size() == 2; }, 3000);
    EXPECT_FALSE(broken.hasPicture());
    EXPECT_FALSE(notHttp.hasPicture());
}

// Escape closes what is on top wherever the keyboard's focus is in the window: the top sheet (not
// one that may not be dismissed), then the top page through its close button; never the first page.
TEST_F(ControlsTest, EscapeClosesTheTopSheetThenTheTopPage)
{
    auto* rootField = new QLineEdit;
    MyApp app(rootField);
    app.resize(800, 600);
    app.show();
    app.activateWindow();
    // Keyboard focus works in the active window, so being visible is not enough here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app));
    Navigator* navigator = app.navigator();
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // Escape closes a page through this header's close button, so the page needs one to be
    // closable.
    column->addWidget(new HomeMobileHeader(HomeMobileHeader::Form::close, std::nullopt, page));
    auto* field = new QLineEdit(page);
    column->addWidget(field);
    navigator->push(page);
    processEvents();

    BottomSheet* sheet = navigator->showBottomSheet(new QLabel(QStringLiteral("sheet")), {});
    QSignalSpy closed(sheet, &BottomSheet::closed);
    // The key goes to a field that lies under the sheet, which shows that the sheet need not have
    // the focus itself.
    field->setFocus(Qt::OtherFocusReason); // the focus on the page under the sheet
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    // The depth counts the first page too: root and pushed page make 2, and the sheet isn't part
    // of it.
    EXPECT_EQ(navigator->depth(), 2) << "one Escape, one thing closed";

    BottomSheet* locked = navigator->showBottomSheet(new QLabel(QStringLiteral("locked")), {.dismissible = false});
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(locked->isClosing()) << "a sheet that may not be dismissed stays";
    // Closing from code still works on a locked sheet. It has to go here, or it would stay on top
    // and keep the next Escape from the page.
    locked->close();
    processEvents();

    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(field, Qt::Key_Escape);
    processEvents();
    EXPECT_EQ(navigator->depth(), 1) << "the page closed as its close button closes it";
    rootField->setFocus(Qt::OtherFocusReason);
    // Just the first page is left now, and Escape has nothing to close.
    QTest::keyClick(rootField, Qt::Key_Escape);
    processEvents();
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(navigator->root(), rootField) << "the first page stays";
}

TEST_F(ControlsTest, NavigatorPushesPopsAndClosesSheets)
{
    MyApp app(new QLabel(QStringLiteral("root")));
    app.resize(800, 600);
    app.show();
    Navigator* navigator = app.navigator();
    ASSERT_EQ(Navigator::of(app.home()), navigator);
    // A QPointer turns null when its widget is deleted, which lets the test see that a popped page
    // is destroyed and not merely hidden.
    QPointer<QWidget> a = new QLabel(QStringLiteral("a"));
    QPointer<QWidget> b = new QLabel(QStringLiteral("b"));
    navigator->push(a);
    navigator->push(b);
    // The root counts as well: root, a and b.
    EXPECT_EQ(navigator->depth(), 3);
    EXPECT_EQ(navigator->top(), b);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible()) << "only the top route is shown";
    EXPECT_EQ(b->geometry(), navigator->rect());
    EXPECT_EQ(Navigator::of(b), navigator);

    QPointer<QWidget> content = new QLabel(QStringLiteral("sheet"));
    BottomSheet* sheet = navigator->showBottomSheet(content, {.heightFactor = 0.8});
    // 0.8 of the window's height of 600 is 480.
    EXPECT_EQ(sheet->panelGeometry().height(), 480);
    // The panel sits flush with the lower edge; bottom() is one less than the true edge, hence the
    // + 1.
    EXPECT_EQ(sheet->panelGeometry().bottom() + 1, 600);
    EXPECT_EQ(Navigator::of(content), navigator);
    // pop() closes the sheet first, then the routes.
    navigator->pop();
    // The closed sheet and its content are deleted once the events have run, so content is checked
    // after this.
    processEvents();
    EXPECT_TRUE(content.isNull());
    EXPECT_EQ(navigator->depth(), 3);
    navigator->pop();
    processEvents();
    EXPECT_TRUE(b.isNull());
    // The page below was kept alive while it was covered, and is shown again as it was.
    EXPECT_TRUE(a->isVisible());

    // Escape and a tap outside close a dismissible sheet; a tap inside does not.
    BottomSheet* second = navigator->showBottomSheet(new QLabel(QStringLiteral("s2")), {});
    QSignalSpy closed(second, &BottomSheet::closed);
    // The sheet widget reaches beyond its panel, so the position decides: the centre of the panel
    // is inside and must not close it.
    QTest::mouseClick(second, Qt::LeftButton, {}, second->panelGeometry().center());
    EXPECT_EQ(closed.count(), 0);
    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    BottomSheet* third = navigator->showBottomSheet(new QLabel(QStringLiteral("s3")), {});
    QSignalSpy thirdClosed(third, &BottomSheet::closed);
    // The panel lies at the bottom, so the top left corner is outside it.
    QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(thirdClosed.count(), 1);

    // Back to the first route: sheets and pushed routes go, the root stays.
    navigator->push(new QLabel(QStringLiteral("c")));
    // A sheet over a pushed page, so that popToFirst() has both kinds to clear away.
    navigator->showBottomSheet(new QLabel(QStringLiteral("s4")), {});
    navigator->popToFirst();
    processEvents();
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_TRUE(navigator->sheets().isEmpty());
    EXPECT_TRUE(app.home()->isVisible());
    navigator->pop();
    EXPECT_EQ(navigator->depth(), 1) << "the root is never popped";
}

// A table cell too narrow for its text shows it cut short; its whole text comes as a tool tip
// where the pointer rests, and a cell that fits has none.
TEST_F(ControlsTest, ATableCellCutShortShowsItsWholeTextAsAToolTip)
{
    // Two columns of equal weight share the width, so at 400 pixels the long outcome doesn't fit
    // while "Page" does.
    TextTableBody table({{QStringLiteral("Kind"), 1}, {QStringLiteral("Outcome"), 1}});
    const QString whole = QStringLiteral("Failed: the page did not finish loading within 120 s");
    table.setTexts({{QStringLiteral("Page"), whole}}, {});
    table.resize(400, TextTableBody::kRowHeight);
    table.show();
    // Left edges of the columns; ten pixels further right is a point inside the cell.
    const QList<qreal> edges = table.columnEdges(table.width());
    const int middle = TextTableBody::kRowHeight / 2;
    EXPECT_EQ(table.cutText(QPoint(static_cast<int>(edges[1]) + 10, middle)), whole);
    EXPECT_EQ(table.cutText(QPoint(static_cast<int>(edges[0]) + 10, middle)), QString()) << "a cell that fits";
    // One row height further down there is no row, and the answer is an empty text, not the last
    // row's.
    EXPECT_EQ(table.cutText(QPoint(static_cast<int>(edges[1]) + 10, TextTableBody::kRowHeight + middle)), QString()) << "below the last row";

    // The event is sent by hand, which spares the test the wait for a resting pointer. It carries
    // the position both within the table and on the screen.
    QHelpEvent help(QEvent::ToolTip, QPoint(static_cast<int>(edges[1]) + 10, middle), table.mapToGlobal(QPoint(static_cast<int>(edges[1]) + 10, middle)));
    QApplication::sendEvent(&table, &help);
    // The tip is held as HTML. Reading it back through a document gives the text as a user sees
    // it, which can then be compared with the original.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    EXPECT_EQ(shown.toPlainText(), whole);

    // A text that looks like markup (a page's error reaches the activity's reasons) shows as
    // written, never rendered, and a tip holds a bounded part of a long one.
    const QString markup = QStringLiteral("Failed: <img src=\"file:///etc/passwd\"><b>bold</b> &amp; <a href=\"x\">link</a>");
    shown.setHtml(TextTableBody::toolTipFor(markup));
    // Tags and entities come back letter for letter, so "&amp;" stays as it is and the image is
    // never a real one.
    EXPECT_EQ(shown.toPlainText(), markup);
    shown.setHtml(TextTableBody::toolTipFor(QString(100000, QLatin1Char('x'))));
    // The limit plus one: the tip may hold one character beyond the part it keeps.
    EXPECT_LE(shown.toPlainText().size(), TextTableBody::kMostToolTip + 1);

    table.resize(2000, TextTableBody::kRowHeight); // wide enough: nothing is cut
    // The edges are asked for again, because the second column starts further right in the wider
    // table.
    EXPECT_EQ(table.cutText(QPoint(static_cast<int>(table.columnEdges(2000)[1]) + 10, middle)), QString());
}

} // namespace
} // namespace qn
