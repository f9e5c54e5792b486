#pragma once

#include "app/report/reportdocument.h"

#include <QDialog>

class QLabel;
class QScrollArea;
class QToolButton;

// The modal preview of a report: opened maximised at the page's width, with page navigation,
// zoom and printing.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    enum class Zoom { PageWidth, WholePage, Actual };

    explicit ReportPreview(const ReportDocument& doc, QWidget* parent = nullptr);

    int currentPage() const { return m_page; }
    void showPage(int page);
    void setZoom(Zoom z);
    Zoom zoom() const { return m_zoom; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void renderPage();
    void printFromPreview();

    ReportDocument m_doc;
    int m_page = 0;
    Zoom m_zoom = Zoom::PageWidth;
    QScrollArea* m_scroll;
    QLabel* m_pageView;
    QLabel* m_pageLabel;
    QToolButton *m_first, *m_prev, *m_next, *m_last;
};

// Shows the preview modally and returns when the user closes it.
void showReportPreview(const ReportDocument& doc, QWidget* parent = nullptr);
