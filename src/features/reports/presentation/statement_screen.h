#pragma once

#include "domain/entities/report.h"
#include "features/reports/statement_pdf.h"
#include "l10n/l10n_kind.h"

#include <QDate>
#include <QWidget>

#include <optional>

class QPrinter;
class QStackedWidget;

namespace borvik {

class ChoiceChips;
class EmptyState;
class IconButton;
class ProviderContainer;
class StatementPagesView;

/**
 * One customer's reconciliation statement over a period the user picks,
 * shown as the pages it prints on, with print and save-as-PDF actions. The
 * statement is read, laid out and drawn off the UI thread (the pages shown
 * as images, the PDF that is saved); the screen shows its busy state until
 * the first pages are ready. Every opening starts at 3 months.
 */
class StatementScreen : public QWidget {
    Q_OBJECT
public:
    StatementScreen(ProviderContainer& container, QString customerId, QWidget* parent = nullptr);
    // Pushes the screen as a page of its own.
    static void open(QWidget* anchor, ProviderContainer& container, const QString& customerId);

    // "loading" (also while the first pages are drawn), "error" or "preview".
    QString shownState() const;
    StatementPagesView* pagesView() const { return m_pages; }
    QString errorText() const;
    ChoiceChips* periodBar() const { return m_periods; }
    // The name the saved PDF is offered under.
    const QString& fileName() const { return m_fileName; }
    const std::optional<CustomerStatement>& statement() const { return m_statement; }
    // How many times the document was generated (each period choice).
    int generation() const { return m_generation; }

    // None is all time.
    void setPeriod(std::optional<ReportPeriod> period);
    void print();
    void saveAsPdf();

    // "akt-sverka[-<slug>]-yyyy-MM-dd.pdf".
    static QString fileNameFor(const QString& fullName, const QDate& day, const QString& customerId);
    // "Whole history" runs from the customer's first entry (today without one).
    static void startAtFirstEntry(CustomerStatement& statement, const QDate& today);
    static StatementLabels labels(L10nKind kind);
    // When the statement was made, as its footer shows it: always the day
    // and the clock, also on the day itself (a printed page outlives "today").
    static QString madeAt(const QDateTime& instant, const QString& localeTag);
    // The first day of the statement for a period ending on `today`; all
    // time starts on 1 January 2000.
    static QDate firstDay(std::optional<ReportPeriod> period, const QDateTime& now);

private:
    void generate();
    void showError(const QString& text);
    void showPreview();
    void paintOn(QPrinter* printer);

    ProviderContainer& m_container;
    QString m_id;
    std::optional<ReportPeriod> m_period = ReportPeriod::quarter;
    QString m_fileName = QStringLiteral("akt-sverka.pdf");
    QString m_shopName;
    std::optional<CustomerStatement> m_statement;
    int m_generation = 0;
    ChoiceChips* m_periods;
    IconButton* m_print;
    IconButton* m_save;
    QStackedWidget* m_stack;
    EmptyState* m_error;
    QString m_errorText;
    StatementPagesView* m_pages;
};

}  // namespace borvik
