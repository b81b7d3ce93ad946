// The window under a comma-decimal locale (LC_ALL names it; QApplication takes it up, as at start-up):
// saves that leave the pre-filled amounts untouched store them unchanged, every amount field refuses an
// amount beyond a trillion pounds with its own message, and an export over the store is refused.

#include <QtTest>

#include <QLineEdit>

#include <clocale>

#include "dashboard_support.h"
#include "dialogs.h"
#include "export_dialog.h"
#include "payments_manager.h"
#include "recurring_dialog.h"
#include "report_fixture.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

QLineEdit* field(QWidget* window, const char* name) {
    return window->findChild<QLineEdit*>(name);
}
QPushButton* save_button(QWidget* dialog) {
    return dialog->findChild<QPushButton*>("save_btn");
}

void replace_text(QLineEdit* edit, const QString& text) {
    ui::retype(edit, text);
}

/// Clicks and records the message box the click brings up, if any.
SeenBox click_and_watch(QPushButton* button) {
    return box_during([button] { QTest::mouseClick(button, Qt::LeftButton); });
}

MonthEntry entry_of(double amount) {
    MonthEntry entry;
    entry.id = 3;
    entry.name = "Rent";
    entry.amount = amount;
    entry.category = "direct_debit";
    return entry;
}

RecurringPayment payment_of(double amount, double balance) {
    RecurringPayment payment;
    payment.id = 4;
    payment.name = "Visa";
    payment.amount = amount;
    payment.category = "credit_card";
    payment.day_of_month = 15;
    payment.outstanding_balance = balance;
    payment.is_active = 1;
    return payment;
}

} // namespace

class FaultsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        theme::apply(*qApp);
        // Without the comma locale these tests would show nothing: fail rather than pass.
        QVERIFY2(std::strcmp(std::localeconv()->decimal_point, ",") == 0,
                 "the comma-decimal locale named in LC_ALL is not in effect");
    }

    void untouched_income_save_keeps_the_income() {
        DashboardFixture f;
        update_month_income(f.december().id, 1500.25);
        f.open();
        QCOMPARE(f.income_field()->text(), QString("1500.25"));
        QCOMPARE(f.card("income"), QString("£1,500.25"));
        SeenBox seen = click_and_watch(f.button("_save_income_btn"));
        QVERIFY2(!seen.shown, qPrintable(seen.text));
        QCOMPARE(f.december().income, std::optional<double>(1500.25));
        QCOMPARE(f.card("income"), QString("£1,500.25"));
    }

    void untouched_mark_paid_and_edit_keep_the_amount() {
        DashboardFixture f;
        const std::int64_t id = add_month_entry(f.december().id, "Rent", 1234.5, "direct_debit", 5);
        f.open();
        f.click_row("Rent");
        bool seen = false;
        when_modal<EntryDialog>(
            [](EntryDialog* dialog) {
                QCOMPARE(field(dialog, "amount_var")->text(), QString("1234.50"));
                QTest::mouseClick(save_button(dialog), Qt::LeftButton);
            },
            &seen);
        QTest::mouseClick(f.button("_edit_btn"), Qt::LeftButton);
        QVERIFY(seen);
        QCOMPARE(f.december_entries().at(0).amount, 1234.5);

        f.click_row("Rent");
        when_modal<MarkPaidDialog>(
            [](MarkPaidDialog* dialog) {
                QCOMPARE(field(dialog, "paid_var")->text(), QString("1234.50"));
                QTest::keyClick(field(dialog, "paid_var"), Qt::Key_Return);
            },
            &seen);
        QTest::mouseClick(f.button("_mark_paid_btn"), Qt::LeftButton);
        QVERIFY(seen);
        const MonthEntry rent = f.december_entries().at(0);
        QCOMPARE(rent.id, id);
        QCOMPARE(rent.amount, 1234.5);
        QCOMPARE(rent.amount_paid, std::optional<double>(1234.5));
        QCOMPARE(f.row_named("Rent")->text(4), QString("£1,234.50"));
    }

    void untouched_payment_edit_keeps_amount_and_balance() {
        TempStore store;
        set_fixed_clock(LocalTime{2025, 5, 15, 12, 0});
        add_recurring_payment("Visa", 1234.5, "credit_card", 15, std::nullopt, std::nullopt, 2880.75, "");
        PaymentsManagerView view;
        view.resize(1100, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* tree = view.findChild<QTreeWidget*>("_tree");
        QCOMPARE(tree->topLevelItem(0)->text(1), QString("£1,234.50"));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(tree->topLevelItem(0)).center());
        bool seen = false;
        when_modal<RecurringDialog>(
            [](RecurringDialog* dialog) {
                QCOMPARE(field(dialog, "amount_var")->text(), QString("1234.50"));
                QCOMPARE(field(dialog, "balance_var")->text(), QString("2880.75"));
                QTest::mouseClick(save_button(dialog), Qt::LeftButton);
            },
            &seen);
        QTest::mouseClick(view.findChild<QPushButton*>("_edit_btn"), Qt::LeftButton);
        QVERIFY(seen);
        const RecurringPayment visa = get_all_recurring_payments().at(0);
        QCOMPARE(visa.amount, 1234.5);
        QCOMPARE(visa.outstanding_balance, std::optional<double>(2880.75));
    }

    // Each amount field with a text at, just past and far past the bound of a trillion pounds.
    void every_amount_field_keeps_to_the_bound_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("refusal");
        const std::pair<const char*, const char*> fields[] = {
            {"income", "Enter a valid number for income."},
            {"entry amount", "Enter a valid amount (numbers only)."},
            {"paid amount", "Enter a valid amount."},
            {"payment amount", "Enter a valid amount."},
            {"balance", "Enter a valid balance."},
        };
        const std::pair<const char*, bool> texts[] = {
            {"£1,000,000,000,000.00", true},  {"-1000000000000", true}, {"1000000000000.01", false},
            {"-1,000,000,000,000.01", false}, {"1e13", false},          {"1e308", false},
        };
        for (const auto& [where, refusal] : fields)
            for (const auto& [typed, accepted] : texts)
                QTest::addRow("%s %s", where, typed) << where << typed << accepted << refusal;
    }
    void every_amount_field_keeps_to_the_bound() {
        QFETCH(QString, where);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, refusal);
        const double value = accepted ? (typed.startsWith('-') ? -1e12 : 1e12) : 0;
        SeenBox seen;
        std::optional<double> read;
        if (where == "income") {
            DashboardFixture f;
            update_month_income(f.december().id, 500);
            f.open();
            f.type_income(typed);
            seen = click_and_watch(f.button("_save_income_btn"));
            read = f.december().income;
            if (!accepted) QCOMPARE(read, std::optional<double>(500));
            QCOMPARE(seen.title, accepted ? QString() : QString("Invalid"));
        } else if (where == "entry amount") {
            EntryDialog dialog(nullptr, "Edit Entry", entry_of(100));
            dialog.show();
            replace_text(field(&dialog, "amount_var"), typed);
            seen = click_and_watch(save_button(&dialog));
            if (dialog.result) read = dialog.result->amount;
        } else if (where == "paid amount") {
            MarkPaidDialog dialog(nullptr, entry_of(100));
            dialog.show();
            replace_text(field(&dialog, "paid_var"), typed);
            seen = click_and_watch(save_button(&dialog));
            read = dialog.result;
        } else {
            RecurringDialog dialog(nullptr, "Edit Payment", payment_of(100, 50));
            dialog.show();
            replace_text(field(&dialog, where == "balance" ? "balance_var" : "amount_var"), typed);
            seen = click_and_watch(save_button(&dialog));
            if (dialog.result)
                read = where == "balance" ? dialog.result->outstanding_balance : dialog.result->amount;
        }
        if (accepted) {
            QVERIFY2(!seen.shown, qPrintable(seen.text));
            QCOMPARE(read, std::optional<double>(value));
        } else {
            QVERIFY(seen.shown);
            QCOMPARE(seen.text, refusal);
            if (where != "income") QCOMPARE(read, std::optional<double>());
        }
    }

    void export_over_the_store_is_refused_in_the_export_error_box_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("link_to_store");
        QTest::newRow("the data file") << "paylune.db" << false;
        QTest::newRow("the data file through ..") << "../data/paylune.db" << false;
        QTest::newRow("its journal") << "paylune.db-journal" << false;
        QTest::newRow("a workbook name linked to it") << "June.xlsx" << true;
    }
    void export_over_the_store_is_refused_in_the_export_error_box() {
        QFETCH(QString, name);
        QFETCH(bool, link_to_store);
        TempStore store;
        const std::int64_t june = get_or_create_month(2025, 6).id;
        add_month_entry(june, "Rent", 800, "direct_debit", 1);
        const std::filesystem::path target = db_path().parent_path() / name.toStdString();
        if (link_to_store) std::filesystem::create_symlink("paylune.db", target);
        const std::string before = file_bytes(db_path());
        set_save_path_prompt([&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
            return QString::fromStdString(target.string());
        });
        QWidget window;
        SeenBox seen;
        answer_box(&seen);
        do_export(&window, june_2025(), fixture_entries(), fixture_summary());
        set_save_path_prompt({});
        QCOMPARE(seen.title, QString("Export Error"));
        QVERIFY2(seen.text.contains("data file that holds every record"), qPrintable(seen.text));
        QCOMPARE(file_bytes(db_path()), before);
        QVERIFY(!std::filesystem::exists(db_path().string() + "-journal"));
        QCOMPARE(get_month_entries(june).size(), std::size_t(1));
    }
};

QTEST_MAIN(FaultsWindowTest)
#include "test_faults_window.moc"
