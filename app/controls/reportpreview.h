#pragma once

#include "app/report/reportpages.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QTimer;
class QToolButton;

// The modal preview of a report: opened maximised at the page's width, with page navigation,
// zoom and printing. It shows the first page as soon as it is laid out and lays the rest out while the
// user reads, the page count growing until it is known.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    enum class Zoom { PageWidth, WholePage, Actual };

    // The pages must outlive the window.
    explicit ReportPreview(ReportPages& pages, QWidget* parent = nullptr);
    explicit ReportPreview(const ReportDocument& doc, QWidget* parent = nullptr);
    ~ReportPreview() override;

    int currentPage() const { return m_page; }
    void showPage(int page);
    void setZoom(Zoom z);
    Zoom zoom() const { return m_zoom; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    void renderPage();
    void updateNavigation();
    // Runs a piece of layout; false (and none after it) once one has failed.
    bool layOut(const std::function<void()>& work);
    void layOutMore();
    void printFromPreview();

    std::unique_ptr<ReportPages> m_own;
    ReportPages* m_pages;
    QTimer* m_more = nullptr;
    bool m_failed = false;
    int m_page = 0;
    Zoom m_zoom = Zoom::PageWidth;
    QScrollArea* m_scroll;
    QLabel* m_pageView;
    QLabel* m_pageLabel;
    QToolButton *m_first, *m_prev, *m_next, *m_last, *m_print;
};

// Shows the preview modally and returns when the user closes it.
void showReportPreview(ReportPages& pages, QWidget* parent = nullptr);
