#pragma once
// How the settings targets compare a text before and after a write: line
// by line, with the CRs at the lines' ends left out (a CR that ended the
// text without a line break joins the line break a write adds after it).

#include <QByteArray>
#include <QList>

inline QList<QByteArray> lines(const QByteArray &bytes) {
    QList<QByteArray> out = bytes.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    for (QByteArray &line : out)
        while (line.endsWith('\r'))
            line.chop(1);
    return out;
}

// Whether every line of before stands in after, in the same order.
inline bool keptInOrder(const QList<QByteArray> &before, const QList<QByteArray> &after) {
    qsizetype at = 0;
    for (const QByteArray &line : before) {
        while (at < after.size() && after[at] != line)
            ++at;
        if (at == after.size())
            return false;
        ++at;
    }
    return true;
}
