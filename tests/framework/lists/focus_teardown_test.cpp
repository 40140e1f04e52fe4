/*
 * Checks that a date box or a lookup box deleted while it holds the keyboard focus emits none of
 * its signals on the way out. Each case's factory creates the box in a shown, active window,
 * connects every signal of interest to a counter shared by pointer, and types text into the box.
 * The loop then gives the box focus, lets events settle, deletes it and lets events settle again.
 * It expects the counter still at zero and the window's other edit still visible.
 */
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <gtest/gtest.h>

// A box destroyed while its text has the keyboard (its window closing with
// the focus in it): the text's leaving must not reach the box half
// destroyed. Under the sanitizer build a call into it aborts the run; in any
// build the box reports nothing as it goes.
TEST(FocusTeardownTest, BoxDestroyedWithTheFocusReportsNothing)
{
    struct Case
    {
        const char *name;
        std::function<QWidget *(QWidget *parent, int *reports)> make;
    };
    const Case cases[] = {
        {"date box with a typed date",
         [](QWidget *parent, int *reports) -> QWidget * {
             auto *d = new TDateEdit(parent);
             QObject::connect(d, &TDateEdit::dateChanged, [reports] { ++*reports; });
             QObject::connect(d, &TDateEdit::invalidDate, [reports] { ++*reports; });
             QObject::connect(d, &TDateEdit::editingFinished, [reports] { ++*reports; });
             d->setFocus();
             QTest::keyClicks(d->LineEdit(), "5.3.2024");
             return d;
         }},
        {"date box with a text that is no date",
         [](QWidget *parent, int *reports) -> QWidget * {
             auto *d = new TDateEdit(parent);
             QObject::connect(d, &TDateEdit::invalidDate, [reports] { ++*reports; });
             d->setFocus();
             QTest::keyClicks(d->LineEdit(), "35.13");
             return d;
         }},
        {"lookup box with a typed text",
         [](QWidget *parent, int *reports) -> QWidget * {
             auto *b = new TLookupComboBox(parent);
             b->TextAllowed = true;
             QObject::connect(b, &TLookupComboBox::keyChanged, [reports] { ++*reports; });
             QObject::connect(b, &TLookupComboBox::editingFinished, [reports] { ++*reports; });
             b->setFocus();
             QTest::keyClicks(b->LineEdit(), "Sofia");
             return b;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *lay = new QVBoxLayout(&window);
        // This edit gives the window another focusable control once the box is gone.
        auto *before = new QLineEdit(&window);
        lay->addWidget(before);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        int reports = 0;
        QWidget *box = c.make(&window, &reports);
        lay->addWidget(box);
        // The box is focused again after it joins the layout, and the assert makes sure it holds
        // the focus at the moment it is deleted.
        box->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(box->hasFocus());
        delete box;
        QApplication::processEvents();
        EXPECT_EQ(reports, 0);
        EXPECT_TRUE(before->isVisible());
    }
}
