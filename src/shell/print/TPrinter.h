#pragma once

#include "paper/Types.h"

#include <QPageLayout>

#include <functional>
#include <memory>

class Printers;
class PrintPage;
class QPainter;
class QPrinter;

// The printer object: the current printer with its settings, and the one
// document being printed. It finds the system's printers through the
// desktop.
//
// Qt's CUPS engine sends whatever a painter drew on the printer as soon as
// that painter ends, and cannot take it back. So the printer's painter
// begins only in EndDoc: until then the page is drawn on a PrintPage in
// memory, where every step that can fail (making the paper's image above
// all) happens, and Abort can drop it before anything reaches the print
// spooler. EndDoc then only hands ready images to the printer.
//
// The page always goes to the printer upright on the sheet, with the
// printer's own margins (the printable area the queue reports for the
// sheet); a landscape page is turned onto it here, a quarter turn
// counter-clockwise, as CUPS turns landscape pages by default, and the job
// asks for the sheet upright, so that a queue whose default orientation is
// landscape does not turn it once more. Qt keeps a sheet's portrait margins
// unturned in landscape, and the spooler turns a landscape page whichever
// way the printer's driver says (a thing Qt does not tell), so neither could
// place a landscape page on the printable area.
class TPrinter {
public:
    explicit TPrinter(Printers& printers);
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // Gives the object the system's default printer with its default settings
    // if it has no printer yet: the page size and orientation its queue
    // starts jobs with. Throws EPrinter "デフォルト プリンタが存在しません"
    // when there is no default printer; the next call tries again.
    void TakeDefaultPrinter();

    // The setup dialog: takes the default printer first if there is none,
    // then lets showDialog edit the printer's settings. Returns its answer;
    // a confirmation while a document is open throws EPrinter "現在印刷中です".
    bool ExecuteSetup(const std::function<bool(QPrinter&)>& showDialog);

    // Starts a one-page document on the current printer. Throws EPrinter
    // "現在印刷中です" while a document is open and "選択したプリンタは有効ではありません"
    // when there is no usable printer, and EOSError in the system error form
    // with CUPS's status and words when the queue's scheduler cannot be
    // reached; no document is started then.
    void BeginDoc();
    // Hands the page to the printer as one document with an empty name and
    // ends it. The object is not printing afterwards, also when this throws:
    // EInvalidOperation "Canvas に対する描画ができません" when the page holds
    // drawing it cannot carry, EPrinter "選択したプリンタは有効ではありません"
    // when the printer cannot be opened; nothing is printed then. Once the
    // document went out, the queue's answer is checked: a job CUPS did not
    // take (a queue rejecting jobs, its scheduler gone, no room in the spool)
    // throws EOSError "システムエラー。コード：<IPP status>.\r\n<CUPS's reason>",
    // and a printer Qt leaves in its error state EOSError "OS 機能呼び出しの失敗".
    // The printer stays as it was, so a later Print can succeed.
    void EndDoc();
    // Drops the open document; nothing of it is printed.
    void Abort();
    bool Printing() const { return m_canvas != nullptr; }

    // The page being printed, while Printing().
    QPainter& Canvas();
    // The printable area in printer pixels, top-left corner at (0, 0), as
    // the open document sees it: the sheet's printable area, turned with the
    // page in landscape.
    TRect PageRect() const { return m_pageRect; }

private:
    void dropDocument();

    Printers& m_printers;
    std::unique_ptr<QPrinter> m_qtPrinter;
    std::unique_ptr<PrintPage> m_page;
    std::unique_ptr<QPainter> m_canvas;
    TRect m_pageRect;
    // The layout the printer takes while the page goes out: the sheet upright
    // with the printer's margins; and whether the page is turned onto it.
    QPageLayout m_sheet;
    bool m_turned = false;
};

// The printer object of the run, made on first use over the application
// object's desktop; it lives as long as that application object.
TPrinter& Printer();
