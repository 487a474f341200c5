#pragma once

// A PDF as its reader sees it, through the poppler tools: for the tests of the report and of
// the window that prints it.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

inline QString Run_Tool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << tool.toStdString() << " (poppler-utils) did not run";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QStringList Pdf_Words(const QString &pdf)
{
    return Run_Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Where the words follow each other in words, from position from on; -1 when they do not.
inline qsizetype Find_Words(const QStringList &words, qsizetype from, const QStringList &wanted)
{
    for (qsizetype i = from; i >= 0 && i + wanted.size() <= words.size(); ++i) {
        qsizetype n = 0;
        while (n < wanted.size() && words[i + n] == wanted[n])
            ++n;
        if (n == wanted.size())
            return i + n;
    }
    return -1;
}
