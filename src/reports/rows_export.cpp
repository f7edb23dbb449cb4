/*
 * Exports the rows of the model's last run (cds_Relatorio) as an XLSX workbook or as a
 * semicolon-separated CSV file. The sheet names, columns with their fields, headers, types,
 * formats and widths, and the summary tables are read once from a JSON resource by
 * r5RowsSheetLayout and parsed by parseRowsSheetLayout. exportRows writes through an AtomicFile:
 * it creates the temporary, a writer fills it while ProgressReport calls the caller's hook, which
 * can cancel by answering false, and only a write that finishes reaches commit. The XLSX output
 * adds a summary sheet holding the summary datasets with their totals; the CSV output holds the
 * rows only.
 */
#include "reports/rows_export.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <map>

#include "dataaccess/dataset.h"
#include "reportengine/atomic_file.h"
#include "reportengine/display_format.h"

// Resources of a static library must be registered explicitly, outside any namespace.
static void initRowsLayoutResources() { Q_INIT_RESOURCE(reports_layouts); }

namespace r5::reports {

using r5::data::Dataset;
using r5::data::Value;
using r5::engine::LayoutError;
using r5::engine::ReportError;

namespace {

constexpr int kProgressEvery = 64;  // rows between two calls of the progress hook

SheetColumn::Type columnType(const QString& name) {
    // Matching is exact and case-sensitive, so "Text" is rejected; a column without a type is read
    // as "text" by parseColumns.
    if (name == u"text") return SheetColumn::Type::Text;
    if (name == u"number") return SheetColumn::Type::Number;
    if (name == u"date") return SheetColumn::Type::Date;
    throw LayoutError(QStringLiteral("Tipo de coluna desconhecido: \"%1\"").arg(name));
}

// An item that is not an object reads as empty and fails the field check; a missing width reads as
// 0, which setWidths skips, and an empty format keeps the general format.
std::vector<SheetColumn> parseColumns(const QJsonArray& array) {
    std::vector<SheetColumn> columns;
    for (const QJsonValue& item : array) {
        const QJsonObject o = item.toObject();
        SheetColumn c;
        c.field = o.value(u"field").toString();
        if (c.field.isEmpty()) throw LayoutError("Coluna de planilha sem campo");
        c.header = o.value(u"header").toString();
        c.type = columnType(o.value(u"type").toString(QStringLiteral("text")));
        c.format = o.value(u"format").toString();
        c.width = o.value(u"width").toDouble();
        columns.push_back(std::move(c));
    }
    if (columns.empty()) throw LayoutError("Planilha sem colunas");
    return columns;
}

// The dataset behind a summary table's name.
Dataset& summaryDataset(RastreabilidadeModel& model, const QString& name) {
    if (name == u"Q_RESUMO") return model.CDS_RESUMO();
    if (name == u"Q_Resumo_Idade") return model.cds_Resumo_Idade();
    throw LayoutError(QStringLiteral("Resumo desconhecido: \"%1\"").arg(name));
}

// The summaries the report prints for the model's last run.
std::vector<std::pair<const SummaryTable*, const Dataset*>> printedSummaries(
    RastreabilidadeModel& model, const RowsSheetLayout& layout) {
    // The summaries are opened only when the model reports them not yet opened for this run.
    if (!model.summariesOpened()) model.openSummaries();
    std::vector<std::pair<const SummaryTable*, const Dataset*>> tables;
    for (const SummaryTable& table : layout.summaries) {
        const Dataset& ds = summaryDataset(model, table.dataset);
        // This follows the "Imprimir Resumo por Faixa Idade" choice carried in the resumoIdade
        // parameter.
        if (table.dataset == u"Q_Resumo_Idade" && !model.parameters().resumoIdade) continue;
        tables.emplace_back(&table, &ds);
    }
    return tables;
}

// The dataset columns of a sheet's columns, in the same order.
std::vector<int> columnIndexes(const Dataset& ds, const std::vector<SheetColumn>& columns) {
    std::vector<int> indexes;
    // Fields are resolved once per sheet, so each cell is then read by index.
    for (const SheetColumn& c : columns) indexes.push_back(ds.fieldByName(c.field).index());
    return indexes;
}

// Calls the hook every few rows and at the end; a false answer cancels the export.
class ProgressReport {
  public:
    // Reporting 0 at once lets the hook cancel before any row is written; with no rows this is the
    // only call.
    ProgressReport(const RowsProgress& hook, int total) : hook_(hook), total_(total) { report(0); }
    void rowDone(int done) {
        // For 150 rows the hook sees 0, 64, 128 and 150; for 128 rows it sees 128 once, since both
        // conditions meet in a single call.
        if (done % kProgressEvery == 0 || done == total_) report(done);
    }

  private:
    void report(int done) {
        // The cancellation is thrown, so it unwinds past commit and the temporary file is never
        // committed.
        if (hook_ && !hook_(done, total_)) throw ExportCancelled("Exportação cancelada");
    }
    // Only a reference is kept, so the caller's hook must outlive this object; in exportRows it is
    // the function's own parameter.
    const RowsProgress& hook_;
    int total_;
};

// ---- XLSX ----------------------------------------------------------------------------

void check(lxw_error error, const QString& path) {
    if (error != LXW_NO_ERROR)
        throw ReportError(QStringLiteral("Não foi possível gravar a planilha %1: %2")
                              .arg(path, QString::fromUtf8(lxw_strerror(error))));
}

// A workbook written in constant-memory mode: each row goes to a temporary file as it is
// finished, so memory stays flat however many rows there are.
class XlsxBook {
  public:
    // `file` is the temporary that is written; `target` is the final path, used only in error
    // messages.
    XlsxBook(const QString& file, QString target) : target_(std::move(target)) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        const QByteArray name = QFile::encodeName(file);
        book_ = workbook_new_opt(name.constData(), &options);
        // The library returns null when it cannot create the workbook.
        if (!book_) throw ReportError(QStringLiteral("Memória insuficiente para a planilha"));
        bold_ = workbook_add_format(book_);
        format_set_bold(bold_);
    }
    ~XlsxBook() {
        if (book_) lxw_workbook_free(book_);  // dropped unwritten: cancelled or failed
    }
    XlsxBook(const XlsxBook&) = delete;
    XlsxBook& operator=(const XlsxBook&) = delete;

    lxw_worksheet* addSheet(const QString& name) {
        // The library returns null for a name it rejects, which includes a name already used in
        // the workbook, such as a summary sheet named like the rows sheet.
        lxw_worksheet* sheet = workbook_add_worksheet(book_, name.toUtf8().constData());
        if (!sheet) throw ReportError(QStringLiteral("Nome de planilha inválido: %1").arg(name));
        return sheet;
    }
    lxw_format* bold() const { return bold_; }
    // One format per number or date pattern, shared by every cell that uses it.
    lxw_format* cellFormat(const SheetColumn& column, bool bold = false) {
        if (column.type == SheetColumn::Type::Text || column.format.isEmpty())
            return bold ? bold_ : nullptr;
        // The map is keyed by pattern and boldness, so "#,##0" plain and "#,##0" bold are two
        // formats; the reference lets a newly created format be stored in place.
        lxw_format*& format = formats_[{column.format, bold}];
        if (!format) {
            format = workbook_add_format(book_);
            format_set_num_format(format, column.format.toUtf8().constData());
            if (bold) format_set_bold(format);
        }
        return format;
    }
    void close() {
        lxw_workbook* book = book_;
        // Clearing book_ before the call keeps the destructor from freeing the workbook a second
        // time.
        book_ = nullptr;  // closing frees it, also when it fails
        // errno is reset so that only a failure set during the close is reported.
        errno = 0;
        const lxw_error error = workbook_close(book);
        // The system's reason (a full disk) says more than the library's "zip error".
        if (error != LXW_NO_ERROR && errno != 0)
            throw ReportError(QStringLiteral("Não foi possível gravar a planilha %1: %2")
                                  .arg(target_, QString::fromLocal8Bit(std::strerror(errno))));
        // When the system gave no reason, the library's own message is used.
        check(error, target_);
    }

    // Writes a value typed as its column asks; a null leaves the cell empty.
    void write(lxw_worksheet* sheet, int row, int col, const Value& value,
               const SheetColumn& column, lxw_format* format) {
        if (value.isNull()) return;
        switch (column.type) {
            case SheetColumn::Type::Number:
                check(worksheet_write_number(sheet, row, col, value.toDouble(), format), target_);
                break;
            case SheetColumn::Type::Date:
                // Days since 30/12/1899 are the spreadsheet's own date serials.
                check(worksheet_write_number(sheet, row, col, value.toDateTime().days, format),
                      target_);
                break;
            case SheetColumn::Type::Text:
                writeText(sheet, row, col, value.toString(), format);
                break;
        }
    }
    void writeText(lxw_worksheet* sheet, int row, int col, const QString& text,
                   lxw_format* format) {
        // An empty text leaves the cell blank, like a null value.
        if (text.isEmpty()) return;
        check(worksheet_write_string(sheet, row, col, text.toUtf8().constData(), format), target_);
    }
    void setWidths(lxw_worksheet* sheet, const std::vector<SheetColumn>& columns) {
        // Column c of the sheet is the c-th layout column; a width of zero or less keeps the
        // default width.
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            if (columns[c].width > 0)
                check(worksheet_set_column(sheet, c, c, columns[c].width, nullptr), target_);
    }

  private:
    QString target_;
    lxw_workbook* book_ = nullptr;
    lxw_format* bold_ = nullptr;
    std::map<std::pair<QString, bool>, lxw_format*> formats_;
};

void writeRowsSheet(XlsxBook& book, const RowsSheetLayout& layout, const Dataset& rows,
                    ProgressReport& progress) {
    const auto& columns = layout.columns;
    const std::vector<int> indexes = columnIndexes(rows, columns);
    const int count = rows.recordCount();
    lxw_worksheet* sheet = book.addSheet(layout.rowsSheet);
    book.setWidths(sheet, columns);
    // parseColumns never returns an empty list, so last is at least 0.
    const int last = static_cast<int>(columns.size()) - 1;
    // In constant-memory mode these must come before the first cell.
    worksheet_freeze_panes(sheet, 1, 0);
    // The filter spans the header in row 0 and the data rows 1 to count; 10 rows give rows 0 to
    // 10.
    worksheet_autofilter(sheet, 0, 0, count, last);
    for (int c = 0; c <= last; ++c) book.writeText(sheet, 0, c, columns[c].header, book.bold());
    std::vector<lxw_format*> formats;
    // Formats are resolved once per column rather than once per cell.
    for (const SheetColumn& column : columns) formats.push_back(book.cellFormat(column));
    for (int row = 0; row < count; ++row) {
        for (int c = 0; c <= last; ++c)
            book.write(sheet, row + 1, c, rows.value(row, indexes[c]), columns[c], formats[c]);
        // Data starts at row 1 under the header; progress counts the rows written so far.
        progress.rowDone(row + 1);
    }
}

// Each table: its title, its headers, its rows and the total row, then a blank row.
void writeSummarySheet(XlsxBook& book, const RowsSheetLayout& layout,
                       const std::vector<std::pair<const SummaryTable*, const Dataset*>>& tables) {
    lxw_worksheet* sheet = book.addSheet(layout.summarySheet);
    // Column widths come from the first table only; later tables share the same sheet columns.
    if (!tables.empty()) book.setWidths(sheet, tables.front().first->columns);
    int row = 0;
    for (const auto& [table, ds] : tables) {
        const auto& columns = table->columns;
        const std::vector<int> indexes = columnIndexes(*ds, columns);
        book.writeText(sheet, row++, 0, table->title, book.bold());
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            book.writeText(sheet, row, c, columns[c].header, book.bold());
        ++row;
        std::vector<double> totals(columns.size(), 0.0);
        for (int r = 0; r < ds->recordCount(); ++r, ++row) {
            for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
                const Value value = ds->value(r, indexes[c]);
                book.write(sheet, row, c, value, columns[c], book.cellFormat(columns[c]));
                if (columns[c].type == SheetColumn::Type::Number) totals[c] += value.toDouble();
            }
        }
        book.writeText(sheet, row, 0, layout.totalLabel, book.bold());
        // Column 0 holds the total label, so summing starts at column 1.
        for (int c = 1; c < static_cast<int>(columns.size()); ++c)
            if (columns[c].type == SheetColumn::Type::Number)
                book.write(sheet, row, c, Value(totals[c]), columns[c],
                           book.cellFormat(columns[c], true));
        // One blank row separates tables: a table of 3 rows starting at row 0 has its title at 0,
        // headers at 1, rows 2 to 4, total at 5, and the next title at 7.
        row += 2;
    }
}

void writeXlsx(RastreabilidadeModel& model, r5::engine::AtomicFile& file,
               const RowsSheetLayout& layout, const RowsProgress& hook) {
    const Dataset& rows = model.cds_Relatorio();
    // Opening the summaries happens before the workbook exists, so a failure there leaves no
    // workbook to discard.
    const auto tables = printedSummaries(model, layout);
    ProgressReport progress(hook, rows.recordCount());
    // The workbook writes the temporary itself, by name; the file object still owns it and
    // removes it unless it is committed.
    XlsxBook book(file.temporaryPath(), file.path());
    writeRowsSheet(book, layout, rows, progress);
    writeSummarySheet(book, layout, tables);
    // The workbook is packed into the temporary only here; an exception before this point leaves
    // the destructor to free it unwritten.
    book.close();
}

// ---- CSV -----------------------------------------------------------------------------

// Collects the text and hands it to the file in large pieces.
class CsvWriter {
  public:
    explicit CsvWriter(r5::engine::AtomicFile& out) : out_(out) {}
    void row(const QStringList& fields) {
        // Fields are joined with ';' and each row ends with CRLF; the buffer is flushed once it
        // reaches 64 KiB.
        buffer_ += fields.join(u';').toUtf8();
        buffer_ += "\r\n";
        if (buffer_.size() >= kChunk) flush();
    }
    void raw(const QByteArray& bytes) { buffer_ += bytes; }
    void flush() {
        // A short write counts as a failure and carries the file's error text.
        if (!buffer_.isEmpty() && out_.write(buffer_) != buffer_.size())
            throw ReportError(QStringLiteral("Não foi possível gravar %1: %2")
                                  .arg(out_.path(), out_.errorString()));
        buffer_.clear();
    }

  private:
    static constexpr qsizetype kChunk = 64 * 1024;
    r5::engine::AtomicFile& out_;
    QByteArray buffer_;
};

void writeCsv(RastreabilidadeModel& model, r5::engine::AtomicFile& file,
              const RowsSheetLayout& layout, const RowsProgress& hook, const QLocale& locale) {
    const Dataset& rows = model.cds_Relatorio();
    const auto& columns = layout.columns;
    const std::vector<int> indexes = columnIndexes(rows, columns);
    ProgressReport progress(hook, rows.recordCount());
    CsvWriter out(file);
    // The byte order mark tells Excel the file is UTF-8; without it Excel in pt-BR reads
    // the accents as Windows-1252.
    out.raw("\xEF\xBB\xBF");
    QStringList fields;
    // Headers are escaped the same way as cell values.
    for (const SheetColumn& column : columns) fields << csvField(column.header, {}, locale);
    out.row(fields);
    for (int row = 0; row < rows.recordCount(); ++row) {
        fields.clear();
        for (std::size_t c = 0; c < columns.size(); ++c)
            fields << csvField(rows.value(row, indexes[c]), columns[c], locale);
        out.row(fields);
        progress.rowDone(row + 1);
    }
    // The last partial chunk is written here; without this the file would lack its final rows.
    out.flush();
}

}  // namespace

RowsSheetLayout parseRowsSheetLayout(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Anything but a JSON object, including a syntax error, throws with the parser's message.
    if (!doc.isObject())
        throw LayoutError(
            QStringLiteral("Descrição das planilhas inválida: %1").arg(error.errorString()));
    const QJsonObject root = doc.object();
    RowsSheetLayout layout;
    // Missing names fall back to "Animais", "Resumo" and "TOTAL"; summaries are optional, but each
    // summary present needs at least one column.
    layout.rowsSheet = root.value(u"rowsSheet").toString(QStringLiteral("Animais"));
    layout.summarySheet = root.value(u"summarySheet").toString(QStringLiteral("Resumo"));
    layout.totalLabel = root.value(u"totalLabel").toString(QStringLiteral("TOTAL"));
    layout.columns = parseColumns(root.value(u"columns").toArray());
    for (const QJsonValue& item : root.value(u"summaries").toArray()) {
        const QJsonObject o = item.toObject();
        layout.summaries.push_back({o.value(u"dataset").toString(), o.value(u"title").toString(),
                                    parseColumns(o.value(u"columns").toArray())});
    }
    return layout;
}

const RowsSheetLayout& r5RowsSheetLayout() {
    // The layout is parsed on the first call only; if that throws, the static is left
    // uninitialized and the next call tries again.
    static const RowsSheetLayout layout = [] {
        initRowsLayoutResources();
        QFile file(QStringLiteral(":/r5/reports/layouts/R5_rows.json"));
        if (!file.open(QIODevice::ReadOnly))
            throw LayoutError("Descrição das planilhas do relatório R5 não encontrada");
        return parseRowsSheetLayout(file.readAll());
    }();
    return layout;
}

std::optional<SheetFormat> sheetFormatFor(const QString& path) {
    // The suffix is compared in lower case, so "dados.XLSX" gives Xlsx; any other suffix gives no
    // format.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xlsx") return SheetFormat::Xlsx;
    if (suffix == u"csv") return SheetFormat::Csv;
    return std::nullopt;
}

QString csvField(const Value& value, const SheetColumn& column, const QLocale& locale) {
    if (value.isNull()) return {};
    QString text;
    switch (column.type) {
        case SheetColumn::Type::Number:
            // Numbers are written through plainNumber with the given locale.
            text = r5::engine::DisplayFormat::plainNumber(value.toDouble(), locale);
            break;
        case SheetColumn::Type::Date:
            // A date column without a pattern uses "dd/mm/yyyy".
            text = r5::engine::DisplayFormat(column.format.isEmpty() ? QStringLiteral("dd/mm/yyyy")
                                                                     : column.format)
                       .formatDateTime(value.toDateTime());
            break;
        case SheetColumn::Type::Text:
            text = value.toString();
            // A text that a spreadsheet would run as a formula is kept as text.
            if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()))
                text.prepend(u'\'');
            break;
    }
    static const QString kNeedsQuotes = QStringLiteral(";\"\r\n");
    // A field holding ';', '"', CR or LF is quoted with its quotes doubled: a"b;c becomes
    // "a""b;c".
    for (QChar c : text) {
        if (kNeedsQuotes.contains(c))
            return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    return text;
}

int exportRows(RastreabilidadeModel& model, const QString& path, SheetFormat format,
               const RowsProgress& progress, const QLocale& locale) {
    const RowsSheetLayout& layout = r5RowsSheetLayout();
    const Dataset& rows = model.cds_Relatorio();
    // The report must have run first, which leaves cds_Relatorio active.
    if (!rows.isActive()) throw ReportError("O relatório ainda não foi executado");
    r5::engine::AtomicFile file(path);
    // The data goes to a temporary first; if a writer throws, commit is skipped and the target
    // path is left as it was.
    file.create();
    if (format == SheetFormat::Xlsx)
        writeXlsx(model, file, layout, progress);
    else
        writeCsv(model, file, layout, progress, locale);
    file.commit();
    // The count is the data rows only, without the header row.
    return rows.recordCount();
}

}  // namespace r5::reports
