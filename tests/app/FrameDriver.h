#pragma once
// Driving the started main window as a user would: its toolbar buttons (its menus are
// StartedApp.h's), the print dialog answered with a PDF file, and a printed page looked
// at as a picture.
#include "app/MainFrame.h"
#include "app/PrePostToolBar.h"
#include "res/ResourceIds.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QImage>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

// Clicks the toolbar button of a command; the command must be on the toolbar and enabled.
inline void ClickButton(CMainFrame& frame, UINT id)
{
    frame.UpdateToolbar();
    QWidget* button = frame.ToolBar().widgetForAction(frame.Action(id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    ASSERT_TRUE(button->isEnabled()) << "button " << id << " disabled";
    QTest::mouseClick(button, Qt::LeftButton);
}

// Answers the next print dialog: into a PDF file, on the paper given (else the printer's).
inline void ExpectPrintToPdf(ScriptedPrompt& prompt, const std::string& path, const QPageSize& paper = QPageSize())
{
    prompt.ExpectDialog(IDD_PRINT, [path, paper](void* dialog) {
        QPrinter* printer = static_cast<QPrintDialog*>(dialog)->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(path));
        if (paper.isValid())
            printer->setPageSize(paper);
        return 1;
    });
}

// The first page of a PDF file as an image at 50 dots per inch; `options` go to pdftoppm.
inline QImage PdfFirstPage(const TempFolder& dir, const std::string& pdf, const std::string& options = "")
{
    const std::string stem = dir.File("page");
    Shell("pdftoppm -r 50 " + options + " -f 1 -l 1 -png '" + pdf + "' '" + stem + "'");
    for (const char* suffix : { "-1.png", "-01.png" }) {
        QImage image(QString::fromStdString(stem + suffix));
        if (!image.isNull())
            return image.convertToFormat(QImage::Format_RGB32);
    }
    return QImage();
}
