// "Изберете транспорт" in the request editor, headless: a free-truck offer
// gives the request its carrier (contacts and language following), its
// truck and contact person where the offer names them; a closed picker, a
// vanished offer and a registration too long for the request change nothing.

#include "framework/forms/globalvalues.h"
#include "framework/forms/messagerecorder.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "masterdata/offers_forms.h"
#include "orders/edit_query_form.h"
#include "orders/request_dataset.h"
#include "request_editor_fixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

const QDate Today(2026, 3, 10);

class OfferPick : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        CreateAppSettings(dir.filePath("test.xdb"));
        SetupRequestDataSet(qRFQ, dm);
        // Carrier 2 is foreign, has one truck of type 1 and one contact person.
        dm.ExecSQL("insert into KARVONELS (ID, NAME, KARVONEL_BGINT_TYPE, ADDRESS) values (2, 'Spedition GmbH', 2, 'Berlin')");
        dm.ExecSQL("insert into KARVONEL_CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) values (1001, 2, 1, '+49 30 1')");
        dm.ExecSQL("insert into TRUCK_TYPES (ID, NAME, NAME_ENG) values (2, 'Хладилен', 'Reefer')");
        dm.ExecSQL("insert into KARVONEL_TRUCKS (ID, KARVONEL_ID, TRUCK_TYPE, REGISTRATION, REGISTRATION2) "
                   "values (501, 2, 1, 'B-AB 100', 'B-AB 200')");
        dm.ExecSQL("insert into KARVONEL_CONTACTORS (ID, KARVONEL_ID, PERSON) values (601, 2, 'Hans')");
        // Offer 30 names carrier 2 with one type-1 truck (counted twice).
        addOffer(30, 2, {1, 1});
        dm.IBTransaction.CommitRetaining();
        dm.RefreshLookup(5);
        qRFQ.Open();
        qRFQ.Append();
        ed = std::make_unique<TfrmEditQuery2>(nullptr, dm);
        ed->SetDataSet(&qRFQ);
        ed->FormShow();
    }
    void TearDown() override
    {
        ed.reset();
        DestroyAppSettings();
        EditorFixture::TearDown();
    }
    void addOffer(int id, const QVariant &carrier, const QList<int> &truckTypes)
    {
        dm.ExecSQL("insert into TRANSPORT (ID, KARVONEL_ID, COUNTRY, ACTIVE_FROM, IS_ACTIVE, CREATOR_ID) "
                   "values (:ID, :K, 1, :D, 1, :U)",
                   {{"ID", id}, {"K", carrier}, {"D", Today}, {"U", dm.CurrentUserId}});
        int n = 0;
        for (int type : truckTypes)
            dm.ExecSQL("insert into TRANSPORT_TRUCKS (ID, TRANSPORT_ID, TRUCK_TYPE, TRUCK_COUNT) values (:ID, :T, :TT, 1)",
                       {{"ID", id * 100 + ++n}, {"T", id}, {"TT", type}});
    }
    // The picker answers offer (or is closed without a choice when null),
    // recording the key it was opened on.
    void answer(const QVariant &offer)
    {
        ed->PickTransportOffer = [this, offer](QVariant &key) {
            openedOn << key;
            if (!offer.isValid())
                return false;
            key = offer;
            return true;
        };
    }
    // The request's carrier, truck and contact columns.
    QStringList pickedColumns() const
    {
        QStringList out;
        for (const char *name : {"KARVONEL_ID", "TRUCK_TYPE_ID", "TRUCK_REGISTRATION", "TRAILER_REGISTRATION",
                                 "KARVONEL_CONTACTOR_ID", "KARVONEL_ADDR2", "KARVONEL_PHONE"})
            out << QString::fromLatin1(name) + "=" + qRFQ.FieldByName(name).AsString();
        return out;
    }

    QTemporaryDir dir;
    FixedClock clock{QDateTime(Today, QTime(10, 0))};
    TDataSet qRFQ;
    std::unique_ptr<TfrmEditQuery2> ed;
    QVariantList openedOn;
};

TEST_F(OfferPick, TheOfferGivesCarrierTruckAndContactAndTheNextPickStartsOnIt)
{
    TMessageRecorder messages;
    auto *button = ed->findChild<QToolButton *>("btnPickTransport");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Изберете транспорт");
    EXPECT_TRUE(button->isEnabled());  // no carrier needed yet

    // Closed without a choice: nothing changes.
    qRFQ.FieldByName("KARVONEL_ID").SetValue(1);
    qRFQ.FieldByName("TRUCK_REGISTRATION").SetValue("CA 1111");
    const QStringList before = pickedColumns();
    answer(QVariant());
    ed->actnPickTransport->trigger();
    EXPECT_EQ(pickedColumns(), before);
    EXPECT_EQ(ed->IsForeign(), false);

    answer(30);
    ed->actnPickTransport->trigger();
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_ID").AsInteger(), 2);
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_ADDR2").AsString(), "Berlin");  // the carrier's data came with it
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_PHONE").AsString(), "+49 30 1");
    EXPECT_TRUE(ed->IsForeign());                                        // and its language
    EXPECT_EQ(ed->cbTransportType->itemText(0), "complete cargo");
    EXPECT_EQ(qRFQ.FieldByName("TRUCK_TYPE_ID").AsInteger(), 1);
    EXPECT_EQ(qRFQ.FieldByName("TRUCK_REGISTRATION").AsString(), "B-AB 100");
    EXPECT_EQ(qRFQ.FieldByName("TRAILER_REGISTRATION").AsString(), "B-AB 200");
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_CONTACTOR_ID").AsInteger(), 601);
    EXPECT_EQ(ed->cbContactPerson->Text(), "Hans");
    EXPECT_EQ(ed->cbKarvonel->KeyValue().toInt(), 2);

    // The next pick opens on the offer taken; a cancel there keeps everything.
    const QStringList picked = pickedColumns();
    answer(QVariant());
    ed->actnPickTransport->trigger();
    ASSERT_EQ(openedOn.size(), 3);
    EXPECT_FALSE(openedOn.at(1).isValid());
    EXPECT_EQ(openedOn.at(2).toInt(), 30);
    EXPECT_EQ(pickedColumns(), picked);
}

// What an offer leaves alone when it does not name a value, and a pick of
// an offer deleted meanwhile.
TEST_F(OfferPick, OnlyWhatTheOfferNamesIsTaken)
{
    dm.ExecSQL("insert into KARVONEL_CONTACTORS (ID, KARVONEL_ID, PERSON) values (701, 1, 'Иван')");
    dm.ExecSQL("insert into KARVONEL_CONTACTORS (ID, KARVONEL_ID, PERSON) values (702, 1, 'Петър')");
    dm.ExecSQL("insert into KARVONEL_TRUCKS (ID, KARVONEL_ID, TRUCK_TYPE, REGISTRATION) values (511, 1, 1, 'CA 1')");
    dm.ExecSQL("insert into KARVONEL_TRUCKS (ID, KARVONEL_ID, TRUCK_TYPE, REGISTRATION) values (512, 1, 1, 'CA 2')");
    addOffer(40, 1, {1, 2});        // two truck types
    addOffer(41, 1, {1});           // one type, but the carrier has two such trucks
    addOffer(42, QVariant(), {2});  // no carrier
    addOffer(43, 2, {2});           // the carrier has no truck of the type
    addOffer(44, 2, {});            // no trucks
    dm.IBTransaction.CommitRetaining();

    // Before each pick: carrier 2 with its contact person, no type, typed registrations.
    const QString columns = "KARVONEL_ID|TRUCK_TYPE_ID|TRUCK_REGISTRATION|TRAILER_REGISTRATION|KARVONEL_CONTACTOR_ID";
    struct Case {
        QVariant offer;
        const char *expected;
        const char *message;
    } const cases[] = {
        {40, "1||X 1|X 2|", nullptr},  // carrier 1 has two persons: the other carrier's goes
        {41, "1|1|X 1|X 2|", nullptr},
        {42, "2|2|X 1|X 2|601", nullptr},
        {43, "2|2|X 1|X 2|601", nullptr},
        {44, "2||X 1|X 2|601", nullptr},
        {45, "2||X 1|X 2|601", "Офертата вече не съществува!"},  // deleted meanwhile
    };
    TMessageRecorder messages;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offer.toInt());
        qRFQ.FieldByName("KARVONEL_ID").SetValue(2);
        qRFQ.FieldByName("TRUCK_TYPE_ID").SetValue(QVariant());
        qRFQ.FieldByName("TRUCK_REGISTRATION").SetValue("X 1");
        qRFQ.FieldByName("TRAILER_REGISTRATION").SetValue("X 2");
        qRFQ.FieldByName("KARVONEL_CONTACTOR_ID").SetValue(601);
        messages.Clear();
        answer(c.offer);
        ed->actnPickTransport->trigger();
        QStringList got;
        for (const QString &name : columns.split('|'))
            got << qRFQ.FieldByName(name).AsString();
        EXPECT_EQ(got.join('|'), QString::fromUtf8(c.expected));
        if (c.message) {
            ASSERT_EQ(messages.Count(), 1);
            EXPECT_EQ(messages.Last().Text, QString::fromUtf8(c.message));
        } else {
            EXPECT_EQ(messages.Count(), 0);
        }
    }
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_ADDR2").AsString(), "Berlin");
}

// Without a seam the editor opens the offers' own picker, modally, on the
// free trucks of the period; the offer the user takes there is the one set.
TEST_F(OfferPick, TheEditorOpensTheFreeTruckPicker)
{
    addOffer(31, 1, {});
    dm.IBTransaction.CommitRetaining();
    TMessageRecorder messages;
    QString caption;
    int rows = 0;
    // What the user does once the picker has read its request.
    int tries = 0;
    std::function<void()> user = [&] {
        auto *list = qobject_cast<TfrmChooseTransport *>(QApplication::activeModalWidget());
        if ((!list || !list->PickerMode) && ++tries < 500) {
            QTimer::singleShot(10, ed.get(), user);
            return;
        }
        ASSERT_NE(list, nullptr);
        caption = list->windowTitle();
        rows = list->qTransport().RecordCount();
        ASSERT_TRUE(list->LocateKey(30));
        list->Pick();
    };
    QTimer::singleShot(0, ed.get(), user);
    ed->actnPickTransport->trigger();
    EXPECT_EQ(messages.Count(), 0) << (messages.Count() ? messages.Last().Text.toStdString() : std::string());
    EXPECT_TRUE(caption.startsWith("Изберете транспорт")) << caption.toStdString();
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_ID").AsInteger(), 2);
    EXPECT_EQ(qRFQ.FieldByName("TRUCK_REGISTRATION").AsString(), "B-AB 100");
    EXPECT_FALSE(TakeGlobalValue("CHOOSE_TRANSPORT::SELECTION").isValid());  // the protocol left nothing behind
    EXPECT_EQ(ed->findChildren<TfrmChooseTransport *>().size(), 0);
}

}  // namespace
