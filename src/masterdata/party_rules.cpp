#include "masterdata/party_rules.h"

#include "db/db_value.h"
#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/text/business_utils.h"
#include "framework/text/format.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/refdata_rules.h"

#include <map>

const QString InvalidIbanText = QStringLiteral("Невалиден IBAN!");
const QString IbanBicMismatchText = QStringLiteral("Тези IBAN не отговаря на въведения BIC!\n\rПроверете ги!");

namespace {

TPartyRegister MakeClientRegister(TMasterDataDM &dm)
{
    TPartyRegister r;
    r.ListName = QStringLiteral("CLIENTS");
    r.ListObjectName = QStringLiteral("frmClients");
    r.BaseCaption = QStringLiteral("Картотека Клиенти");
    r.EditorName = QStringLiteral("frmEditClient");
    r.EditorCaption = QStringLiteral("Данни за клиент");
    r.Table = QStringLiteral("CLIENTS");
    r.KeyCounter = 43;
    r.NoticeKind = 2;
    r.NationalityField = QStringLiteral("CLIENT_BGINT_TYPE");
    r.KindField = QStringLiteral("CLIENT_TYPE");
    r.Kinds = {QStringLiteral("<няма данни>"), QStringLiteral("Внос"), QStringLiteral("Износ"),
               QStringLiteral("Внос/Износ"), QStringLiteral("Карвонел")};
    r.NameCaption = QStringLiteral("Фирма");
    r.TypeTabsName = QStringLiteral("tsClientTypes");
    r.TypeTabs = {
        {QStringLiteral("Всички"), QStringLiteral("(1=1)"), QStringLiteral("всички")},
        {QStringLiteral("Без данни"), QStringLiteral("(cl.CLIENT_TYPE = 0)"), QStringLiteral("без данни")},
        {QStringLiteral("Внос"), QStringLiteral("(cl.CLIENT_TYPE = 1)"), QStringLiteral("вносители")},
        {QStringLiteral("Износ"), QStringLiteral("(cl.CLIENT_TYPE = 2)"), QStringLiteral("износители")},
        {QStringLiteral("Внос/Износ"), QStringLiteral("(cl.CLIENT_TYPE = 3)"), QStringLiteral("внос/износ")},
        {QStringLiteral("Карвонели"), QStringLiteral("(cl.CLIENT_TYPE = 4)"), QStringLiteral("карвонели")},
    };
    r.GuardSQL = {QStringLiteral("select count(*) cnt from RFQ_CONFIRM where CLIENT_ID = ")};
    r.CascadeSQL = {QStringLiteral("Delete from ACTIVITIES where CONTACT_ID = "),
                    QStringLiteral("Delete from CONTACTINFO where CONTACT_ID = "),
                    QStringLiteral("Delete from BANK_ACCOUNTS where CLIENT_ID = "),
                    QStringLiteral("Delete from CLIENT_CONTACTORS where CLIENT_ID =")};
    r.PurgeSQL = {QStringLiteral("delete from CONTACTINFO where CONTACT_ID = "),
                  QStringLiteral("delete from ACTIVITIES where CONTACT_ID = "),
                  QStringLiteral("delete from BANK_ACCOUNTS where CLIENT_ID = "),
                  QStringLiteral("delete from CLIENT_CONTACTORS where CLIENT_ID = ")};
    r.SortFields = {QStringLiteral("NAME"),      QStringLiteral("CTRY_CODE"), QStringLiteral("CTRY_NAME"),
                    QStringLiteral("CTY_PCODE"), QStringLiteral("CTY_NAME"),  QStringLiteral("CREL1"),
                    QStringLiteral("CREL2"),     QStringLiteral("CREL3")};
    r.SortExpressions = {QStringLiteral("cl.NAME"),      QStringLiteral("c1.code"), QStringLiteral("c1.name"),
                         QStringLiteral("ct.post_code"), QStringLiteral("ct.name"), QStringLiteral("c2.code"),
                         QStringLiteral("c3.code"),      QStringLiteral("c4.code")};
    r.TitleButtons = 8;
    r.ListFields = {QStringLiteral("NAME"),      QStringLiteral("CTRY_CODE"), QStringLiteral("CTRY_NAME"),
                    QStringLiteral("CTY_PCODE"), QStringLiteral("CTY_NAME"),  QStringLiteral("CREL1"),
                    QStringLiteral("CREL2"),     QStringLiteral("CREL3"),     QStringLiteral("BILLING_ADDRESS"),
                    QStringLiteral("CONTACT1"),  QStringLiteral("CONTACT2"),  QStringLiteral("CONTACT3")};
    r.ListWidths = {190, 34, 90, 60, 110, 46, 46, 46, 150, 110, 90, 130};
    r.HiddenListFields = {QStringLiteral("CARGO"),   QStringLiteral("NOTES"),        QStringLiteral("IDENT_NUM"),
                          QStringLiteral("IDENT_NUM_LAW"), QStringLiteral("ADDRESS"), QStringLiteral("MOL"),
                          QStringLiteral("BGINT_TYPE_D"),  QStringLiteral("COUNTRY_D"), QStringLiteral("ID"),
                          QStringLiteral("COUNTRY"), QStringLiteral("CITY"), QStringLiteral("CLIENT_TYPE"),
                          QStringLiteral("CLIENT_BGINT_TYPE")};
    r.TopMemoField = QStringLiteral("CARGO");
    r.TopMemoCaption = QStringLiteral(" Товари");
    r.FirstPage = QStringLiteral("tsActivities");

    TPartyDetail activities;
    activities.DataSetName = QStringLiteral("qActivities");
    activities.Table = QStringLiteral("ACTIVITIES");
    activities.OwnerField = QStringLiteral("CONTACT_ID");
    activities.ListParam = activities.EditParam = QStringLiteral("CLIENT_ID");
    activities.ListSQL = activities.EditSQL =
        QStringLiteral("select ID, CONTACT_ID, ACTIVITY_TYPE, COUNTRY, CITY from ACTIVITIES\n"
                       "where CONTACT_ID = :CLIENT_ID");
    activities.Counter = 3;
    activities.PanelCaption = QStringLiteral(" Дейности");
    activities.PageCaption = QStringLiteral("Дейности");
    activities.PageName = QStringLiteral("tsActivities");
    TPartyColumn type{QStringLiteral("ACTIVITY_TYPE"), QStringLiteral("Дейност"), 16, &dm.qActivityTypes};
    TPartyColumn country{QStringLiteral("COUNTRY"), QStringLiteral("Държава"), 14, &dm.qCountries};
    TPartyColumn city{QStringLiteral("CITY"), QStringLiteral("Град"), 14, &dm.qCities};
    activities.ListColumns = {type, country, city};
    type.AutoDropDown = country.AutoDropDown = city.AutoDropDown = true;
    country.List = &dm.qCountries1;
    // The editor offers the cities of the activity's country (its own list).
    activities.EditColumns = {type, country, city};
    r.Details << activities;

    TPartyDetail contacts;
    contacts.DataSetName = QStringLiteral("qContactInfo");
    contacts.Table = QStringLiteral("CONTACTINFO");
    contacts.OwnerField = QStringLiteral("CONTACT_ID");
    contacts.ListParam = contacts.EditParam = QStringLiteral("CLIENT_ID");
    contacts.ListSQL = contacts.EditSQL =
        QStringLiteral("select ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT from CONTACTINFO\n"
                       "where CONTACT_ID = :CLIENT_ID");
    contacts.Counter = 5;
    contacts.PanelCaption = QStringLiteral(" Информация за контакти");
    contacts.PageCaption = QStringLiteral("Контакти");
    contacts.PageName = QStringLiteral("tsContacts");
    TPartyColumn infoType{QStringLiteral("CONTACTINFO_TYPE_ID"), QStringLiteral("Тип"), 12, &dm.qContactInfoTypes};
    contacts.ListColumns = {infoType, {QStringLiteral("TEXT"), QStringLiteral("Информация"), 80}};
    infoType.AutoDropDown = true;
    contacts.EditColumns = {infoType, {QStringLiteral("TEXT"), QStringLiteral("Информация"), 80}};
    r.Details << contacts;

    TPartyDetail accounts;
    accounts.DataSetName = QStringLiteral("qBankAccounts");
    accounts.Table = QStringLiteral("BANK_ACCOUNTS");
    accounts.OwnerField = QStringLiteral("CLIENT_ID");
    accounts.ListParam = accounts.EditParam = QStringLiteral("CLIENT_ID");
    accounts.ListSQL = QStringLiteral("select * from BANK_ACCOUNTS\nwhere CLIENT_ID = :CLIENT_ID\norder by ID");
    accounts.EditSQL = QStringLiteral("SELECT * FROM BANK_ACCOUNTS WHERE IS_VAT_ACCOUNT=0  AND CLIENT_ID =:CLIENT_ID");
    accounts.Counter = 25;
    accounts.PanelCaption = QStringLiteral(" Банкови сметки");
    accounts.PageCaption = QStringLiteral("Сметки");
    accounts.PageName = QStringLiteral("tsAccounts");
    accounts.ListColumns = accounts.EditColumns = {{QStringLiteral("BANK_NAME"), QStringLiteral("Банка"), 80},
                                                   {QStringLiteral("BANK_CODE"), QStringLiteral("BIC"), 25},
                                                   {QStringLiteral("ACCOUNT_CODE"), QStringLiteral("IBAN"), 25}};
    accounts.FixedFields = {QStringLiteral("IS_VAT_ACCOUNT")};
    accounts.FixedValues = {0};
    accounts.BankAccounts = true;
    r.Details << accounts;

    TPartyDetail persons;
    persons.DataSetName = QStringLiteral("qContactPersons");
    persons.Table = QStringLiteral("CLIENT_CONTACTORS");
    persons.OwnerField = QStringLiteral("CLIENT_ID");
    persons.ListParam = persons.EditParam = QStringLiteral("CLIENT");
    persons.ListSQL = persons.EditSQL =
        QStringLiteral("select ID, CLIENT_ID, PERSON from CLIENT_CONTACTORS\nwhere CLIENT_ID = :CLIENT");
    persons.Counter = 44;
    persons.PanelCaption = QStringLiteral(" Лица за контакти");
    persons.PageCaption = QStringLiteral("Л. за конт.");
    persons.PageName = QStringLiteral("tsPersons");
    persons.ListColumns = {{QStringLiteral("PERSON"), QStringLiteral("Лица за контакти"), 80}};
    persons.EditColumns = {{QStringLiteral("PERSON"), QStringLiteral("Лица за контакт"), 80}};
    persons.RequiredFields = {QStringLiteral("PERSON")};
    r.Details << persons;
    return r;
}

}  // namespace

const TPartyRegister &ClientRegister(TMasterDataDM &dm)
{
    // One description per data module (the lookup columns point at its datasets).
    static std::map<const TMasterDataDM *, TPartyRegister> registers;
    auto it = registers.find(&dm);
    if (it == registers.end()) {
        it = registers.emplace(&dm, MakeClientRegister(dm)).first;
        QObject::connect(&dm, &QObject::destroyed, [key = &dm] { registers.erase(key); });
    }
    return it->second;
}

QString PartyTypeFilter(const TPartyRegister &reg, int tab, QString *caption)
{
    if (reg.TypeTabs.isEmpty())
        return QStringLiteral("(1=1)");
    const TPartyTypeTab &chosen = (tab >= 0 && tab < reg.TypeTabs.size()) ? reg.TypeTabs.at(tab) : reg.TypeTabs.first();
    if (caption)
        *caption = chosen.CaptionText;
    return chosen.Expression;
}

int PartyUsageCount(TBaseDM &dm, const TPartyRegister &reg, int key)
{
    int sum = 0;
    for (const QString &sql : reg.GuardSQL) {
        const QVariant v = dm.QueryValue(sql + QString::number(key), QStringLiteral("cnt"));
        if (!db::isNull(v))
            sum += v.toInt();
    }
    return sum;
}

void DeletePartyDetails(TBaseDM &dm, const TPartyRegister &reg, int key)
{
    for (const QString &sql : reg.CascadeSQL)
        dm.ExecSQL(sql + QString::number(key));
}

void PurgeParty(TBaseDM &dm, const TPartyRegister &reg, int key)
{
    dm.RunInUnit([&] {
        for (const QString &sql : reg.PurgeSQL)
            dm.ExecSQL(sql + QString::number(key));
    });
}

TAccountCheck CheckBankAccount(const QString &account, const QString &bic, int maxLength)
{
    TAccountCheck c;
    QString compact = account;
    compact.remove(QLatin1Char(' '));
    compact = compact.trimmed();
    if (compact.size() > maxLength) {
        c.Refusal = Format("IBAN може да има най-много %d знака!", maxLength);
        return c;
    }
    if (!IsValidIban(account)) {
        c.Refusal = InvalidIbanText;
        return c;
    }
    c.Account = account.toUpper();
    c.Bic = bic.toUpper();
    const bool bulgarian = compact.left(2).toUpper() == QLatin1String("BG");
    if (bulgarian && c.Bic.left(4) != c.Account.mid(4, 4)) {
        c.Refusal = IbanBicMismatchText;
        return c;
    }
    c.Ok = true;
    return c;
}

void ApplyBankAccountCheck(TDataSet &accounts)
{
    TField &account = accounts.FieldByName(QStringLiteral("ACCOUNT_CODE"));
    TField &bic = accounts.FieldByName(QStringLiteral("BANK_CODE"));
    const TAccountCheck c = CheckBankAccount(account.AsString(), bic.AsString(), account.Size > 0 ? account.Size : 25);
    if (!c.Account.isEmpty() && account.AsString() != c.Account)
        account.SetAsString(c.Account);
    if (!c.Account.isEmpty() && bic.AsString() != c.Bic)
        bic.SetAsString(c.Bic);
    if (!c.Ok)
        throw TRefusal(c.Refusal, TRefusal::Error);
}
