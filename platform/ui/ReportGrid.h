#pragma once
// What the main frame's workers, the report tree control, the message pane and the grid
// writers need of an analysis grid (the detail grid of the E-Mail Flow and OWA leaves, the
// message list of Mailbox Folders). A grid that implements it takes the calls a worker makes
// on its own thread and carries them to the GUI thread, in order: no worker touches the
// widget.

#include "platform/win/WinTypes.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class QWidget;

// Rows handed to a grid together: their cells row after row, columns cells to a row.
struct ReportGridRows
{
    int columns = 0;
    QVariantList cells;

    int RowCount() const { return columns > 0 ? int(cells.size() / columns) : 0; }
};

class IReportGrid
{
public:
    virtual ~IReportGrid() = default;

    // Any thread.
    // Removes every column and row, then adds one column per title with its width (0 hides
    // the column); empties the width list.
    virtual void SetColumns(const QStringList& titles, QList<int>& widths) = 0;
    // One row, values in column order; its first cell shows image 5 when the row has
    // attachments, 4 otherwise. TRUE.
    virtual BOOL AddRow(const QVariantList& values, BOOL hasAttachments) = 0;
    // Many rows without attachments at once, as AddRow would add them one by one; a grid of
    // many rows takes them without a list per row. TRUE.
    virtual BOOL AddRows(ReportGridRows rows)
    {
        for (int r = 0; r < rows.RowCount(); ++r)
            AddRow(rows.cells.mid(qsizetype(r) * rows.columns, rows.columns), FALSE);
        return TRUE;
    }
    virtual void RemoveAllRows() = 0;

    // GUI thread (a worker's rows count once they arrived there).
    virtual int GetRowCount() const = 0;
    virtual int GetColumnCount() const = 0;
    virtual QString GetColumnTitle(int column) const = 0;
    virtual int GetColumnWidth(int column) const = 0;
    // The value of a cell as it was added (its type decides how writers format it).
    virtual QVariant GetItemValue(int row, int column) const = 0;
    // The texts of the selected row's cells, empty when no row is selected.
    virtual QStringList GetSelectedRowTexts() const = 0;
    // The grid's window.
    virtual QWidget* GridWindow() = 0;
};
