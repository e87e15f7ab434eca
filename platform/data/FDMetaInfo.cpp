// TFDMetaInfoQuery: SQLite's catalog in the column layout of the metadata kinds. Object names are
// always bound as parameters, so names with blanks or quotes need no care.
#include <iterator>

#include "data/FDDataSet.h"
#include "data/SQLiteDb.h"

// Answers questions about a SQLite database's structure by running catalog queries and storing the
// answers as ordinary in-memory records. Opening and refreshing both lock the connection, clear
// the records and call Collect, which branches on the metadata kind. Each supported branch first
// defines its columns and then adds rows whose values must follow that column order. The helpers
// ahead of the methods match wildcards, convert values and run the queries. All rows are loaded in
// one go, so nothing is left to fetch later.
KIVO_BEGIN_CLASS(TFDMetaInfoQuery, "FireDAC.Comp.Client")
    KIVO_PROP_FIELD(BaseObjectName);
    KIVO_PROP_FIELD(CatalogName);
    KIVO_PROP(MetaInfoKind).Default(mkNone);
    KIVO_PROP_FIELD(ObjectName);
    // Repeats the member's initial value from the class declaration; change both together.
    KIVO_PROP_FIELD(ObjectScopes).Default(TFDPhysObjectScopes{osMy}.Bits());
    KIVO_PROP_FIELD(SchemaName);
    KIVO_PROP_FIELD(TableKinds).Default(TFDPhysTableKinds{tkSynonym, tkTable, tkView}.Bits());
    KIVO_PROP_FIELD(Wildcard);
KIVO_END_CLASS

namespace {
// SQL LIKE: % any run, _ any one character; ASCII letters without case.
bool LikeMatch(std::string_view APattern, std::string_view AText) {
    // Greedy match with one fallback point: star is the last % seen, mark the text position where
    // its run currently ends. For "a%c" against "abcc", the % first takes "b", then is widened to
    // "bc" because a "c" was left over, and the match succeeds.
    size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    // The casts matter because toupper is undefined for negative char values, which bytes above
    // 127 can be.
    const auto same = [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b)); };
    while (t < AText.size()) {
        // A % in the pattern is kept out of the literal comparison; otherwise "%" against "%a"
        // would use up the wildcard on the text's own percent sign and fail.
        if (p < APattern.size() && (APattern[p] == '_' || (APattern[p] != '%' && same(APattern[p], AText[t])))) {
            ++p, ++t;
        } else if (p < APattern.size() && APattern[p] == '%') {
            star = p++;
            mark = t;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last % swallows one more character and the rest of the pattern is
            // tried again. Earlier % signs need no retry.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < APattern.size() && APattern[p] == '%') ++p;
    // The text is used up here, so only trailing % signs may remain: "ab%" matches "ab", "ab_"
    // does not.
    return p == APattern.size();
}

TFieldValue TextOrNull(const std::string& AText) { return AText.empty() ? TFieldValue() : TFieldValue(AText); }

std::string Text(const TFieldValue& AValue) {
    // Only text and integers are converted; null or another type gives an empty string.
    if (const auto* s = std::get_if<std::string>(&AValue)) return *s;
    if (const auto* i = std::get_if<int64_t>(&AValue)) return IntToStr(*i);
    return {};
}

int64_t Int(const TFieldValue& AValue) {
    // Null and non-integer values count as 0, so a missing flag reads as not set.
    if (const auto* i = std::get_if<int64_t>(&AValue)) return *i;
    return 0;
}

// Runs a catalog query with its arguments; calls ARow with each row's values.
void ForEachRow(TSQLiteDb& ADb, const std::string& ASQL, const TRecordValues& AArgs,
                const std::function<void(const TRecordValues&)>& ARow) {
    TSQLiteStmt stmt(ADb, ASQL);
    stmt.BindAll(AArgs);
    // One buffer serves all rows, so a callback must copy what it wants to keep after it returns.
    TRecordValues row;
    while (stmt.Step()) {
        row.resize(static_cast<size_t>(stmt.ColumnCount()));
        for (int i = 0; i < stmt.ColumnCount(); ++i) row[static_cast<size_t>(i)] = stmt.Column(i);
        ARow(row);
    }
}

// A table-valued pragma over one object, in the given database or (empty) wherever SQLite finds it.
std::string PragmaSource(const char* APragma, const std::string& ACatalog) {
    // The number of placeholders must agree with the arguments bound: the object name alone, or
    // the object name followed by the database name.
    return std::string(APragma) + (ACatalog.empty() ? "(?1)" : "(?1, ?2)");
}
}  // namespace

TFDMetaInfoQuery::TFDMetaInfoQuery(TComponent* AOwner) : TFDRdbmsDataSet(AOwner) {}

void TFDMetaInfoQuery::SetMetaInfoKind(TFDPhysMetaInfoKind AValue) {
    if (AValue == FMetaInfoKind) return;
    // Each kind has its own columns, so the records of the old kind cannot stay open under the new
    // one.
    if (Active()) Close();
    FMetaInfoKind = AValue;
}

void TFDMetaInfoQuery::DoOpen() {
    // Catalog reads are short: always on the calling thread.
    try {
        // Calls past the direct parent's DoOpen, which handles commands that may run on a worker
        // thread.
        TFDDataSet::DoOpen();
    } catch (...) {
        // False marks a blocking call: what OnError leaves of the exception is raised to the
        // caller.
        HandleError(std::current_exception(), false);
    }
}

void TFDMetaInfoQuery::InternalOpen() {
    TSQLiteDb& db = CheckConnection().Db();
    // Held until Collect has finished, because it runs several statements that belong together.
    auto lock = db.Lock();
    Records().Clear();
    Collect(db);
    SetFetchComplete(true);
}

void TFDMetaInfoQuery::InternalRefresh() {
    TSQLiteDb& db = CheckConnection().Db();
    auto lock = db.Lock();
    // Without this a refresh would append a second copy of the rows, with RECNO starting at 1
    // again.
    Records().Clear();
    Collect(db);
}

void TFDMetaInfoQuery::Collect(TSQLiteDb& ADb) {
    const auto layout = [this](std::initializer_list<std::pair<const char*, TFieldType>> AColumns) {
        FieldDefs()->Clear();
        for (const auto& [name, type] : AColumns) FieldDefs()->Add(name, type);
    };
    // These columns echo the properties as set, null when empty; they do not tell which database
    // SQLite found the object in.
    const TFieldValue catalog = TextOrNull(CatalogName), schema = TextOrNull(SchemaName);
    const TRecordValues objectArgs = CatalogName.empty() ? TRecordValues{ObjectName} : TRecordValues{ObjectName, CatalogName};
    int64_t recNo = 0;
    const auto add = [this, &recNo](TRecordValues ARow) {
        TRecordValues row;  // built in order: inserting at the front trips a false GCC 12 warning at -O2
        row.reserve(ARow.size() + 1);
        // Callers pass values from CATALOG_NAME onwards; the first add({"main"}) stores {1,
        // "main"}.
        row.emplace_back(++recNo);
        row.insert(row.end(), std::make_move_iterator(ARow.begin()), std::make_move_iterator(ARow.end()));
        Records().Append(row);
    };
    std::vector<std::string> databases;
    ForEachRow(ADb, "SELECT name FROM pragma_database_list ORDER BY seq", {},
               [&](const TRecordValues& r) { databases.push_back(Text(r[0])); });

    switch (FMetaInfoKind) {
        case mkCatalogs:
            layout({{"RECNO", ftInteger}, {"CATALOG_NAME", ftWideString}});
            for (const auto& db : databases) add({db});
            return;
        case mkSchemas:
            layout({{"RECNO", ftInteger}, {"CATALOG_NAME", ftWideString}, {"SCHEMA_NAME", ftWideString}});
            return;  // SQLite has no schemas
        case mkTables: {
            layout({{"RECNO", ftInteger}, {"CATALOG_NAME", ftWideString}, {"SCHEMA_NAME", ftWideString},
                    {"TABLE_NAME", ftWideString}, {"TABLE_TYPE", ftInteger}, {"TABLE_SCOPE", ftInteger}});
            for (const auto& db : databases) {
                // An unknown catalog name gives an empty list, not an error.
                if (!CatalogName.empty() && !SameText(CatalogName, db)) continue;
                // A database name is an identifier and cannot be bound as a parameter, hence the
                // quoting.
                ForEachRow(ADb, "SELECT name, type FROM " + QuoteIdent(db) +
                                    ".sqlite_master WHERE type IN ('table', 'view') ORDER BY name COLLATE NOCASE",
                           {}, [&](const TRecordValues& r) {
                               const std::string name = Text(r[0]);
                               // The database is tested before the type, so views in temp are also
                               // reported as tkTempTable, which the default TableKinds leaves out.
                               const TFDPhysTableKind kind = SameText(db, "temp") ? tkTempTable
                                                             : Text(r[1]) == "view" ? tkView
                                                                                    : tkTable;
                               // SQLite reserves the sqlite_ prefix for its own tables, such as
                               // sqlite_sequence.
                               const TFDPhysObjectScope scope = StartsText("sqlite_", name) ? osSystem : osMy;
                               if (!TableKinds.Contains(kind) || !ObjectScopes.Contains(scope)) return;
                               if (!Wildcard.empty() && !LikeMatch(Wildcard, name)) return;
                               add({db, schema, name, int64_t(kind), int64_t(scope)});
                           });
            }
            return;
        }
        case mkTableFields: {
            layout({{"RECNO", ftInteger}, {"CATALOG_NAME", ftWideString}, {"SCHEMA_NAME", ftWideString},
                    {"TABLE_NAME", ftWideString}, {"COLUMN_NAME", ftWideString}, {"COLUMN_POSITION", ftInteger},
                    {"COLUMN_DATATYPE", ftInteger}, {"COLUMN_TYPENAME", ftWideString}, {"COLUMN_ATTRIBUTES", ftInteger},
                    {"COLUMN_PRECISION", ftInteger}, {"COLUMN_SCALE", ftInteger}, {"COLUMN_LENGTH", ftInteger}});
            // Without an object name the data set still opens with its fields, but holds no rows.
            if (ObjectName.empty()) return;
            // Rows are gathered first because the row id test below needs the total number of key
            // columns.
            std::vector<TRecordValues> columns;
            int keys = 0;
            ForEachRow(ADb, "SELECT cid, name, type, \"notnull\", dflt_value, pk FROM " + PragmaSource("pragma_table_info", CatalogName) + " ORDER BY cid",
                       objectArgs, [&](const TRecordValues& r) {
                           columns.push_back(r);
                           // pk is the column's position in the primary key counting from 1, or 0
                           // outside it.
                           if (Int(r[5]) > 0) ++keys;
                       });
            for (const auto& r : columns) {
                const std::string type = Text(r[2]);
                TFDColumnType t = ParseColumnType(type);
                // Attribute bits: searchable, allow null, fixed length, blob, read-only, auto-increment, row id, default.
                int64_t attrs = 1;
                if (Int(r[3]) == 0) attrs |= 1 << 1;
                if (t.DataType == dtBlob || t.DataType == dtWideMemo) attrs |= 1 << 3;
                if (!IsNullValue(r[4])) attrs |= 1 << 7;
                // Only a single key column declared exactly INTEGER stands for the row id; INT or
                // a composite key does not. For a plain "id INTEGER PRIMARY KEY" the bits go from
                // 3 (searchable, allow null) to 99, then to 97 once allow null is removed.
                if (keys == 1 && Int(r[5]) == 1 && SameText(Trim(type), "INTEGER")) {
                    t.DataType = dtInt64;  // the row id: SQLite assigns it
                    attrs |= (1 << 5) | (1 << 6);
                    attrs &= ~int64_t(1 << 1);
                }
                // cid counts from 0, COLUMN_POSITION from 1.
                add({catalog, schema, ObjectName, Text(r[1]), Int(r[0]) + 1, int64_t(t.DataType), type, attrs,
                     int64_t(t.Precision), int64_t(t.Scale), int64_t(t.Length)});
            }
            return;
        }
        case mkIndexes:
        case mkPrimaryKey: {
            if (FMetaInfoKind == mkIndexes)
                layout({{"RECNO", ftInteger}, {"CATALOG_NAME", ftWideString}, {"SCHEMA_NAME", ftWideString},
                        {"TABLE_NAME", ftWideString}, {"INDEX_NAME", ftWideString}, {"CONSTRAINT_NAME", ftWideString},
                        {"INDEX_TYPE", ftInteger}});
            else
                layout({{"RECNO", ftInteger}, {"CATALOG_NAME", ftWideString}, {"SCHEMA_NAME", ftWideString},
                        {"TABLE_NAME", ftWideString}, {"PKEY_NAME", ftWideString}});
            if (ObjectName.empty()) return;
            ForEachRow(ADb, "SELECT name, \"unique\", origin FROM " + PragmaSource("pragma_index_list", CatalogName) + " ORDER BY name COLLATE NOCASE",
                       objectArgs, [&](const TRecordValues& r) {
                           const std::string origin = Text(r[2]);
                           // The index behind a primary key is unique as well, so the origin has
                           // to be tested first.
                           const TFDPhysIndexKind kind = origin == "pk" ? ikPrimaryKey
                                                         : Int(r[1]) ? ikUnique
                                                                     : ikNonUnique;
                           if (FMetaInfoKind == mkPrimaryKey) {
                               // A row id key has no index of its own, so such a table yields no
                               // row here; mkPrimaryKeyFields still lists its column.
                               if (kind == ikPrimaryKey) add({catalog, schema, ObjectName, Text(r[0])});
                               return;
                           }
                           // Origin "c" means a CREATE INDEX statement; other indexes come from a
                           // constraint and repeat their name as its name.
                           add({catalog, schema, ObjectName, Text(r[0]), origin == "c" ? TFieldValue() : TFieldValue(Text(r[0])),
                                int64_t(kind)});
                       });
            return;
        }
        case mkIndexFields: {
            layout({{"RECNO", ftInteger}, {"CATALOG_NAME", ftWideString}, {"SCHEMA_NAME", ftWideString},
                    {"TABLE_NAME", ftWideString}, {"INDEX_NAME", ftWideString}, {"COLUMN_NAME", ftWideString},
                    {"COLUMN_POSITION", ftInteger}, {"SORT_ORDER", ftWideString}, {"FILTER", ftWideString}});
            if (ObjectName.empty()) return;
            // The filter of a partial index is the text after its WHERE.
            TFieldValue filter;
            ForEachRow(ADb, "SELECT sql FROM " + QuoteIdent(CatalogName.empty() ? "main" : CatalogName) +
                                ".sqlite_master WHERE type = 'index' AND name = ?1",
                       {ObjectName}, [&](const TRecordValues& r) {
                           // Indexes that SQLite makes for constraints have null here, which
                           // becomes empty text and leaves the filter null.
                           const std::string sql = Text(r[0]);
                           const size_t at = UpperCase(sql).rfind(" WHERE ");
                           // Skips the 7 characters of " WHERE ": an index ending in "WHERE a > 0"
                           // gives the filter "a > 0".
                           if (at != std::string::npos) filter = Trim(sql.substr(at + 7));
                       });
            ForEachRow(ADb, "SELECT seqno, name, \"desc\" FROM " + PragmaSource("pragma_index_xinfo", CatalogName) +
                                " WHERE key = 1 ORDER BY seqno",
                       objectArgs, [&](const TRecordValues& r) {
                           // ObjectName is the index here, and BaseObjectName only fills
                           // TABLE_NAME without filtering. The column name is passed on
                           // unconverted, so it stays null for an indexed expression.
                           add({catalog, schema, TextOrNull(BaseObjectName), ObjectName, r[1], Int(r[0]) + 1,
                                std::string(Int(r[2]) ? "D" : "A"), filter});
                       });
            return;
        }
        case mkPrimaryKeyFields: {
            layout({{"RECNO", ftInteger}, {"CATALOG_NAME", ftWideString}, {"SCHEMA_NAME", ftWideString},
                    {"TABLE_NAME", ftWideString}, {"COLUMN_NAME", ftWideString}, {"COLUMN_POSITION", ftInteger}});
            // The table may be given in either property, BaseObjectName first; objectArgs holds
            // ObjectName, so the arguments are built anew.
            const std::string table = BaseObjectName.empty() ? ObjectName : BaseObjectName;
            if (table.empty()) return;
            const TRecordValues args = CatalogName.empty() ? TRecordValues{table} : TRecordValues{table, CatalogName};
            // Rows follow key order, not table order: PRIMARY KEY (b, a) lists b at 1 and a at 2.
            ForEachRow(ADb, "SELECT name, pk FROM " + PragmaSource("pragma_table_info", CatalogName) + " WHERE pk > 0 ORDER BY pk",
                       args, [&](const TRecordValues& r) { add({catalog, schema, table, r[0], Int(r[1])}); });
            return;
        }
        case mkNone: throw EFDException(Name() + ": MetaInfoKind is not set");
        default:
            // The null pointer only conveys the enum type, so that the message can name the kind.
            throw EFDException(Name() + ": Metadata kind " + TypeInfoOf(static_cast<TFDPhysMetaInfoKind*>(nullptr))->EnumName(FMetaInfoKind) +
                               " is not supported for SQLite");
    }
}
