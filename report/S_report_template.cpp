/*
 * Turns a template file into an S_Report_Template. Load_Report_Template opens the file, checks who
 * owns it and how large it is, and hands the bytes to Parse_Report_Template, which decodes them,
 * splits them into one entry per meaningful line and lets Parser go over the entries in several
 * passes. The passes run in a fixed order (version, section names, declared names, page, bands),
 * as each needs what the earlier ones found. The first fault is thrown, ends the parse and comes
 * back as a message, with the caller's template left untouched.
 */
#include "report/S_report_template.h"

#include "platform/Open_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>
#include <optional>

namespace {

constexpr qint64 Max_File_Size = 1024 * 1024;
// Both ends are allowed. The upper one also limits each single margin.
constexpr double Min_Paper = 20, Max_Paper = 2000; // mm
constexpr double Max_Coordinate = 2000; // mm, either sign
constexpr double Min_Font = 1, Max_Font = 200; // pt
constexpr double Max_Pen = 10; // mm
constexpr double Min_Body = 10; // mm between the margins
// Far more than any report needs; beyond them laying out a page takes unbounded time.
constexpr std::size_t Max_Band_Items = 200;
// Counted over all bands together, since twelve bands of 200 items could otherwise hold 2400.
constexpr std::size_t Max_Template_Items = 1000;

// Indexed by the value of Report_Band_Kind, so the order must follow that enum. The bands of
// version 1 have to stay the first eight, as Band_Index cuts the list off there for such a
// template.
const char *const Band_Names[Report_Band_Count] = {
    "report_header", "page_header",   "group_header",   "column_header", "detail",        "group_footer",
    "report_footer", "page_footer",   "summary_header", "summary",       "summary_footer", "group_continued"};
// The bands that version 1 knows; the summary bands and the group's continuation came with version 2.
constexpr int Version_1_Bands = 8;

// A chart shows one component, so it belongs in the bands of a group.
bool Band_Shows_One_Component(int band)
{
    using Kind = Report_Band_Kind;
    return band == int(Kind::Group_Header) || band == int(Kind::Column_Header) || band == int(Kind::Detail) ||
           band == int(Kind::Group_Footer) || band == int(Kind::Group_Continued);
}

// One line of the template that is neither blank nor a comment. It carries its section along, so a
// pass can pick out its entries without following the section lines itself.
struct Entry {
    QString Section; // empty before the first section
    QString Key;     // empty for a bare name in [fields] and [parameters]
    QString Value;   // the bare name, or what follows "="
    int Line = 0;
    bool Section_Start = false; // the "[name]" line itself
};

// Thrown inside the parser only; Parse_Report_Template turns it into its false result.
struct Template_Fault {
    QString Message;
};

[[noreturn]] void Fail(int line, const QString &message)
{
    throw Template_Fault{line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(message) : message};
}

// Plain ASCII only, and no digit first: Height_2 is a name, 2nd is not.
bool Is_Name(const QString &text)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return name.match(text).hasMatch();
}

QString Decode_Utf8(const QByteArray &bytes)
{
    // The bytes are the whole text, so a character cut short at the end counts as an error and is
    // not kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        Fail(0, QStringLiteral("the file is not UTF-8 text"));
    // A byte order mark is not white space to trimmed(), so if left in place it would keep the
    // first line from being recognised.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Section names and keys are lowered in case, values are not, so field and parameter names stay
// case-sensitive. Trimming also removes the carriage return of a Windows line end.
std::vector<Entry> Split_Entries(const QString &text)
{
    std::vector<Entry> entries;
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Counted from 1 for messages, with blank and comment lines included.
        const int line = i + 1;
        const QString trimmed = lines[i].trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            if (!trimmed.endsWith(QLatin1Char(']')))
                Fail(line, QStringLiteral("a section name needs a closing \"]\""));
            // Spaces inside the brackets do not matter: "[ Page ]" gives the section "page".
            section = trimmed.mid(1, trimmed.size() - 2).trimmed().toLower();
            entries.push_back({section, QString(), QString(), line, true});
            continue;
        }
        // Only the first "=" divides, so the options of "text = 0 0 50 6 | size=12 | A" keep
        // theirs in the value.
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        const QString key = equals < 0 ? QString() : trimmed.left(equals).trimmed().toLower();
        // Only a version line may stand before the first section, and this makes it the only kind
        // of line that reaches the parser with an empty section. A word without "=" has an empty
        // key and is refused here too.
        if (section.isEmpty() && key != QLatin1String("version"))
            Fail(line, QStringLiteral("text before the first section"));
        if (equals < 0)
            entries.push_back({section, QString(), trimmed, line, false});
        else
            entries.push_back({section, key, trimmed.mid(equals + 1).trimmed(), line, false});
    }
    return entries;
}

// Accepts a number from low to high, both included, written with a decimal point whatever the
// system's language.
double To_Number(const QString &text, int line, double low, double high)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        Fail(line, QStringLiteral("\"%1\" is not a number").arg(text));
    if (value < low || value > high)
        Fail(line, QStringLiteral("%1 lies outside %2 to %3").arg(text).arg(low).arg(high));
    return value;
}

// Commas and spaces separate alike and may be mixed: "10, 20 30,40" is four numbers. The result
// holds exactly count values, so callers index it without a check.
std::vector<double> To_Numbers(const QString &text, int line, int count, double low, double high)
{
    static const QRegularExpression separator(QStringLiteral("[\\s,]+")); // compiled once, not per number list
    const QStringList words = text.split(separator, Qt::SkipEmptyParts);
    if (words.size() != count)
        Fail(line, QStringLiteral("%1 numbers expected, found \"%2\"").arg(count).arg(text));
    std::vector<double> numbers;
    for (const QString &word : words)
        numbers.push_back(To_Number(word, line, low, high));
    return numbers;
}

// An unknown name is no fault here, because To_Page_Size then tries the text as two numbers.
std::optional<QPageSize> Named_Page_Size(const QString &name)
{
    static const std::pair<const char *, QPageSize::PageSizeId> sizes[] = {
        {"a3", QPageSize::A3}, {"a4", QPageSize::A4},         {"a5", QPageSize::A5},
        {"b5", QPageSize::B5}, {"letter", QPageSize::Letter}, {"legal", QPageSize::Legal}};
    for (const auto &[size_name, id] : sizes)
        if (name.compare(QLatin1String(size_name), Qt::CaseInsensitive) == 0)
            return QPageSize(id);
    return std::nullopt;
}

QPageSize To_Page_Size(const QString &text, int line)
{
    if (auto named = Named_Page_Size(text))
        return *named;
    // The "x" may be a capital and have spaces around it: "210 x 297" and "210X297" are the same
    // paper.
    const QStringList parts = text.split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    if (parts.size() != 2)
        Fail(line, QStringLiteral("page size \"%1\" is neither a known name nor WIDTH x HEIGHT").arg(text));
    const double width = To_Number(parts[0].trimmed(), line, Min_Paper, Max_Paper);
    const double height = To_Number(parts[1].trimmed(), line, Min_Paper, Max_Paper);
    // Exact matching keeps a size near a standard one as it was written; 210.5 x 297 does not
    // become A4.
    return QPageSize(QSizeF(width, height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

// Writes straight into the template it is given, which is half filled after a fault, so it is run
// on a scratch one. The version flag and the item count build up over a run, so one parser serves
// one template.
class Parser {
public:
    explicit Parser(S_Report_Template &result) : Result(result) {}

    void Run(const std::vector<Entry> &entries)
    {
        // First, because the version decides which section names are bands. Without a version line
        // the template keeps the version it was created with.
        for (const Entry &entry : entries)
            if (entry.Section.isEmpty())
                Version_Entry(entry);
        // After this each section is known and occurs once, so the passes below need no case for
        // others.
        Check_Sections(entries);
        // All names are gathered before any band is read, so a text may use a field declared
        // further down the file.
        for (const Entry &entry : entries)
            if (!entry.Section_Start && (entry.Section == QLatin1String("fields") || entry.Section == QLatin1String("parameters")))
                Add_Name(entry);
        // The page comes before the bands because a band's height is limited by the body height.
        for (const Entry &entry : entries)
            if (!entry.Section_Start && entry.Section == QLatin1String("page"))
                Page_Entry(entry);
        Check_Page();
        for (const Entry &entry : entries)
            if (!entry.Section_Start && Band_Index(entry.Section) >= 0)
                Band_Entry(Band_Index(entry.Section), entry);
        Check_Bands();
    }

private:
    // The bands the template's version knows.
    int Band_Index(const QString &section) const
    {
        // In a version 1 template a band name past the eighth gives -1, and so [summary] is
        // refused there as an unknown section.
        const int known = Result.Version >= 2 ? Report_Band_Count : Version_1_Bands;
        for (int i = 0; i < known; ++i)
            if (section == QLatin1String(Band_Names[i]))
                return i;
        return -1;
    }

    void Version_Entry(const Entry &entry)
    {
        if (Version_Seen)
            Fail(entry.Line, QStringLiteral("the version is given twice"));
        Version_Seen = true;
        bool ok = false;
        const int version = entry.Value.toInt(&ok);
        // A version newer than this program is refused outright rather than read in part.
        if (!ok || version < 1 || version > Report_Template_Version)
            Fail(entry.Line, QStringLiteral("version \"%1\" is not one this program reads (1 to %2)")
                                 .arg(entry.Value)
                                 .arg(Report_Template_Version));
        Result.Version = version;
    }

    void Check_Sections(const std::vector<Entry> &entries)
    {
        QStringList seen;
        for (const Entry &entry : entries) {
            if (!entry.Section_Start)
                continue;
            const bool known = Band_Index(entry.Section) >= 0 || entry.Section == QLatin1String("page") ||
                               entry.Section == QLatin1String("fields") || entry.Section == QLatin1String("parameters");
            if (!known)
                Fail(entry.Line, QStringLiteral("unknown section [%1]").arg(entry.Section));
            if (seen.contains(entry.Section))
                Fail(entry.Line, QStringLiteral("section [%1] appears twice").arg(entry.Section));
            seen.append(entry.Section);
            // The section line alone makes a band present, so an empty [detail] counts as a band
            // without items.
            if (Band_Index(entry.Section) >= 0)
                Result.Bands[Band_Index(entry.Section)].Present = true;
        }
    }

    // A name's place in its list is the index that text pieces carry, so names are appended in the
    // order of the file.
    void Add_Name(const Entry &entry)
    {
        // A non-empty key means the line had an "=", which a bare name must not have.
        if (!entry.Key.isEmpty() || !Is_Name(entry.Value))
            Fail(entry.Line, QStringLiteral("a name of letters, digits and \"_\" expected"));
        // Fields, parameters, Page and Pages share one set of names, because {Name} in a text does
        // not say which kind it means.
        if (Result.Fields.contains(entry.Value) || Result.Parameters.contains(entry.Value) ||
            entry.Value == QLatin1String("Page") || entry.Value == QLatin1String("Pages"))
            Fail(entry.Line, QStringLiteral("the name %1 is used twice").arg(entry.Value));
        (entry.Section == QLatin1String("fields") ? Result.Fields : Result.Parameters).append(entry.Value);
    }

    // A setting given again replaces the earlier one. Size, orientation and margins may come in
    // any order, as they are only judged together in Check_Page.
    void Page_Entry(const Entry &entry)
    {
        const QString &key = entry.Key;
        if (key == QLatin1String("size"))
            Result.Page_Size = To_Page_Size(entry.Value, entry.Line);
        else if (key == QLatin1String("orientation"))
            Result.Orientation = To_Orientation(entry);
        else if (key == QLatin1String("margins")) {
            // The order is left, top, right, bottom.
            const auto m = To_Numbers(entry.Value, entry.Line, 4, 0, Max_Paper);
            Result.Margins = QMarginsF(m[0], m[1], m[2], m[3]);
        } else if (key == QLatin1String("font"))
            Result.Font_Family = entry.Value;
        else if (key == QLatin1String("font_size"))
            Result.Font_Size = To_Number(entry.Value, entry.Line, Min_Font, Max_Font);
        else
            Fail(entry.Line, QStringLiteral("unknown setting \"%1\" in [page]").arg(entry.Key.isEmpty() ? entry.Value : key));
    }

    static QPageLayout::Orientation To_Orientation(const Entry &entry)
    {
        if (entry.Value.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0)
            return QPageLayout::Portrait;
        if (entry.Value.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0)
            return QPageLayout::Landscape;
        Fail(entry.Line, QStringLiteral("orientation is portrait or landscape"));
    }

    void Check_Page()
    {
        const QSizeF paper = Result.Paper_Size();
        const QMarginsF &m = Result.Margins;
        if (paper.width() - m.left() - m.right() < Min_Body || Result.Body_Height() < Min_Body)
            Fail(0, QStringLiteral("the margins leave less than %1 mm of the page").arg(Min_Body));
    }

    void Band_Entry(int index, const Entry &entry)
    {
        Report_Band &band = Result.Bands[index];
        const QString &key = entry.Key;
        // In version 1 a chart is no special case: it falls through to the unknown settings below.
        const bool chart = key == QLatin1String("chart") && Result.Version >= 2;
        if (chart && !Band_Shows_One_Component(index))
            Fail(entry.Line, QStringLiteral("a chart shows one component: it belongs in [group_header], "
                                            "[column_header], [detail], [group_footer] or [group_continued]"));
        // Only a first limit. Whether the band also fits beside the page header and footer is left
        // to Check_Bands, as their heights may come later in the file.
        if (key == QLatin1String("height"))
            band.Height = To_Number(entry.Value, entry.Line, 0, Result.Body_Height());
        else if (key == QLatin1String("text") || key == QLatin1String("line") || key == QLatin1String("box") || chart)
            Add_Item(band, entry);
        else
            Fail(entry.Line, QStringLiteral("unknown setting \"%1\" in [%2]").arg(key.isEmpty() ? entry.Value : key, entry.Section));
    }

    void Add_Item(Report_Band &band, const Entry &entry)
    {
        // Tested before the item is added, so the 200th is still taken and the 201st refused.
        if (band.Items.size() == Max_Band_Items)
            Fail(entry.Line, QStringLiteral("[%1] holds more than %2 items").arg(entry.Section).arg(Max_Band_Items));
        // The count runs on from band to band and refuses the 1001st item of the template.
        if (++Items == Max_Template_Items + 1)
            Fail(entry.Line, QStringLiteral("the template holds more than %1 items").arg(Max_Template_Items));
        band.Items.push_back(To_Item(entry));
    }

    Report_Item To_Item(const Entry &entry) const
    {
        Report_Item item;
        // The parts are geometry, options and, for a text only, content, as in "0 2 40 6 | right
        // bold | {Name}". Splitting gives at least one part, so the geometry can be read before
        // the parts are counted.
        const QStringList parts = entry.Value.split(QLatin1Char('|'));
        const auto geometry = To_Numbers(parts[0], entry.Line, 4, -Max_Coordinate, Max_Coordinate);
        if (entry.Key == QLatin1String("line")) {
            item.Type = Report_Item::Kind::Line;
            item.From = QPointF(geometry[0], geometry[1]);
            item.To = QPointF(geometry[2], geometry[3]);
        } else {
            // A line may run in any direction, but here the last two numbers are a size. X and Y
            // may be negative and reach outside the band.
            if (geometry[2] < 0 || geometry[3] < 0)
                Fail(entry.Line, QStringLiteral("width and height must not be negative"));
            item.Type = entry.Key == QLatin1String("box")     ? Report_Item::Kind::Box
                        : entry.Key == QLatin1String("chart") ? Report_Item::Kind::Chart
                                                              : Report_Item::Kind::Text;
            item.Rect = QRectF(geometry[0], geometry[1], geometry[2], geometry[3]);
        }
        const bool text = item.Type == Report_Item::Kind::Text;
        // A text needs both "|" even when it has no options, or its content would be taken for
        // them. The other kinds may leave the options out.
        if (text ? parts.size() < 3 : parts.size() > 2)
            Fail(entry.Line, text ? QStringLiteral("text = X Y W H | options | content expected")
                                  : QStringLiteral("%1 = numbers | options expected").arg(entry.Key));
        if (text) // the content is all that follows the second "|", "|" included
            item.Pieces = To_Pieces(entry.Value.section(QLatin1Char('|'), 2).trimmed(), entry.Line);
        if (parts.size() > 1)
            Apply_Options(item, parts[1], entry.Line);
        return item;
    }

    // Words are split at spaces and must be in lower case. Where two of them set the same thing,
    // the later one wins.
    static void Apply_Options(Report_Item &item, const QString &options, int line)
    {
        static const std::pair<const char *, Qt::Alignment> horizontal[] = {
            {"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter}, {"right", Qt::AlignRight}};
        static const std::pair<const char *, Qt::Alignment> vertical[] = {
            {"top", Qt::AlignTop}, {"middle", Qt::AlignVCenter}, {"bottom", Qt::AlignBottom}};
        for (const QString &word : options.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            bool known = false;
            for (const auto &[name, flag] : horizontal)
                if (word == QLatin1String(name)) {
                    // Only the horizontal half is replaced, so "right" alone keeps the vertical
                    // alignment the item had. The vertical words below do the same the other way
                    // round.
                    item.Align = (item.Align & Qt::AlignVertical_Mask) | flag;
                    known = true;
                }
            for (const auto &[name, flag] : vertical)
                if (word == QLatin1String(name)) {
                    item.Align = (item.Align & Qt::AlignHorizontal_Mask) | flag;
                    known = true;
                }
            if (known)
                continue;
            // "size=9 width=0.5" gives a font of 9 pt and a pen of 0.5 mm, the number being what
            // follows the "=" with no space between.
            if (word == QLatin1String("bold"))
                item.Bold = true;
            else if (word == QLatin1String("border"))
                item.Border = true;
            else if (word == QLatin1String("wrap"))
                item.Wrap = true;
            else if (word.startsWith(QLatin1String("size=")))
                item.Font_Size = To_Number(word.mid(5), line, Min_Font, Max_Font);
            else if (word.startsWith(QLatin1String("width=")))
                item.Pen_Width = To_Number(word.mid(6), line, 0, Max_Pen);
            else
                Fail(line, QStringLiteral("unknown option \"%1\"").arg(word));
        }
    }

    // Cuts a text into fixed and variable pieces once, so drawing only has to join them. "No.
    // {Page} {{x}}" becomes the literal "No. ", the page number and the literal " {x}".
    std::vector<Report_Text_Piece> To_Pieces(const QString &content, int line) const
    {
        std::vector<Report_Text_Piece> pieces;
        QString literal;
        // Ends the literal collected so far. An empty one is left out, so "{A}{B}" makes two
        // pieces and not five.
        const auto flush = [&] {
            if (!literal.isEmpty())
                pieces.push_back({Report_Text_Piece::Kind::Literal, literal, 0});
            literal.clear();
        };
        for (qsizetype i = 0; i < content.size(); ++i) {
            const QChar c = content[i];
            const bool doubled = i + 1 < content.size() && content[i + 1] == c;
            // Doubled braces are looked for first, or the first of "{{" would be taken to open a
            // name. The second of the pair is skipped.
            if ((c == QLatin1Char('{') || c == QLatin1Char('}')) && doubled) {
                literal += c;
                ++i;
            } else if (c == QLatin1Char('}')) {
                Fail(line, QStringLiteral("a single \"}\"; write \"}}\" for the character"));
            } else if (c == QLatin1Char('{')) {
                const qsizetype end = content.indexOf(QLatin1Char('}'), i);
                if (end < 0)
                    Fail(line, QStringLiteral("\"{\" without its \"}\""));
                // The literal before the name has to go in first to keep the pieces in reading
                // order.
                flush();
                pieces.push_back(To_Value_Piece(content.mid(i + 1, end - i - 1).trimmed(), line));
                // Left on the closing brace, which the loop's own step then passes.
                i = end;
            } else {
                literal += c;
            }
        }
        flush();
        return pieces;
    }

    // The two page names cannot hide a field or parameter, because Add_Name refuses them. The
    // returned index is the name's place in its own list.
    Report_Text_Piece To_Value_Piece(const QString &name, int line) const
    {
        using Kind = Report_Text_Piece::Kind;
        if (name == QLatin1String("Page"))
            return {Kind::Page_Number, QString(), 0};
        if (name == QLatin1String("Pages"))
            return {Kind::Page_Count, QString(), 0};
        if (const auto field = Result.Fields.indexOf(name); field >= 0)
            return {Kind::Field, QString(), static_cast<int>(field)};
        if (const auto parameter = Result.Parameters.indexOf(name); parameter >= 0)
            return {Kind::Parameter, QString(), static_cast<int>(parameter)};
        Fail(line, QStringLiteral("{%1} is no field, parameter, Page or Pages").arg(name));
    }

    void Check_Bands() const
    {
        bool any = false;
        for (const Report_Band &band : Result.Bands)
            any = any || band.Present;
        if (!any)
            Fail(0, QStringLiteral("the template has no band to print"));
        // These two bands are on each page, so their heights are lost to all the others. A body of
        // 257 mm with a header of 15 and a footer of 10 leaves 232, and a group header of 240 is
        // then refused.
        const double page_bands = Result.Band(Report_Band_Kind::Page_Header).Height +
                                  Result.Band(Report_Band_Kind::Page_Footer).Height;
        const double room = Result.Body_Height() - page_bands;
        if (room <= 0)
            Fail(0, QStringLiteral("page header and page footer leave no room for the report"));
        // Each of the other bands must fit alone on an otherwise empty page. The two page bands
        // are passed over, as the room is already reckoned without them.
        for (int i = 0; i < Report_Band_Count; ++i)
            if (i != int(Report_Band_Kind::Page_Header) && i != int(Report_Band_Kind::Page_Footer) &&
                Result.Bands[i].Height > room)
                Fail(0, QStringLiteral("[%1] is higher than the room between page header and page footer")
                            .arg(QLatin1String(Band_Names[i])));
    }

    S_Report_Template &Result;
    bool Version_Seen = false;
    std::size_t Items = 0;
};

// A template decides every verdict and figure a report shows, so one that another user could have
// written is not used: it must be the user's own or the system's, and no one else may change it.
QString Trust_Problem(int file_descriptor)
{
    const File_Owner owner = Owner_Of(file_descriptor);
    // An owner that cannot be found out is a reason to refuse the file, not to let it pass.
    if (!owner.Known)
        return QStringLiteral("模板文件无法检查。");
    if (!owner.This_User && !owner.Administrator)
        return QStringLiteral("模板文件属于其他用户，不予使用。");
    // Asked even when the owner is right, since ownership does not tell who else can write.
    if (owner.Others_May_Write)
        return QStringLiteral("其他用户可以修改模板文件，不予使用。");
    return {};
}

} // namespace

// Page_Size keeps the size as it was given and the turn is applied here: A4 in landscape gives 297
// by 210. Measurements should come from here, not from Page_Size.
QSizeF S_Report_Template::Paper_Size() const
{
    const QSizeF size = Page_Size.size(QPageSize::Millimeter);
    return Orientation == QPageLayout::Landscape ? size.transposed() : size;
}

// The height between the margins, page header and footer included: A4 in landscape with 20 mm
// above and below gives 170.
double S_Report_Template::Body_Height() const
{
    return Paper_Size().height() - Margins.top() - Margins.bottom();
}

bool Parse_Report_Template(const QByteArray &bytes, S_Report_Template &result, QString &error)
{
    // Filled in place of result, so a fault halfway leaves the caller's template as it was.
    S_Report_Template parsed;
    try {
        Parser(parsed).Run(Split_Entries(Decode_Utf8(bytes)));
    } catch (const Template_Fault &fault) {
        // Only a failure writes the message; on success error keeps what it held.
        error = fault.Message;
        return false;
    }
    result = std::move(parsed);
    return true;
}

// When the file cannot be opened, untrusted is not written, so the caller has to set it
// beforehand.
bool Load_Report_Template(const QString &path, S_Report_Template &result, QString &error, bool *untrusted)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // Judged on the file open here, which is the one read.
    error = Trust_Problem(file.handle());
    // Lets the caller tell a refusal over ownership from other failures; a file that is too large
    // or malformed leaves it false.
    if (untrusted)
        *untrusted = !error.isEmpty();
    if (!error.isEmpty())
        return false;
    // Turns a large file away before any of it is read.
    if (file.size() > Max_File_Size) {
        error = QStringLiteral("the file is larger than %1 bytes").arg(Max_File_Size);
        return false;
    }
    // One byte more than allowed is asked for, so that too long a file shows itself without being
    // read to its end.
    const QByteArray bytes = file.read(Max_File_Size + 1);
    if (bytes.size() > Max_File_Size) { // a device that reports no size
        error = QStringLiteral("the file is larger than %1 bytes").arg(Max_File_Size);
        return false;
    }
    return Parse_Report_Template(bytes, result, error);
}
