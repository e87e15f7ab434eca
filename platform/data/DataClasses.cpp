// Registration of the data layer's classes for form-file reading.
#include "data/BindNavigator.h"
#include "data/DB.h"
#include "data/DBGrids.h"
#include "data/DBClient.h"
#include "data/FDDataSet.h"

// Builds the class list anew on each call and returns it by value, so a caller may change its copy
// freely. RegisterDataClasses passes on just what is listed here, so a new field, data set or grid
// class needs its own ClassInfo() entry to be registered along with the rest.
std::vector<TClass> DataClasses() {
    return {
        TField::ClassInfo(), TStringField::ClassInfo(), TWideStringField::ClassInfo(), TIntegerField::ClassInfo(),
        TSmallintField::ClassInfo(), TWordField::ClassInfo(), TAutoIncField::ClassInfo(), TLargeintField::ClassInfo(),
        TFloatField::ClassInfo(), TCurrencyField::ClassInfo(), TBCDField::ClassInfo(), TFMTBCDField::ClassInfo(),
        TBooleanField::ClassInfo(), TDateTimeField::ClassInfo(), TDateField::ClassInfo(), TTimeField::ClassInfo(),
        TSQLTimeStampField::ClassInfo(), TBlobField::ClassInfo(), TMemoField::ClassInfo(), TWideMemoField::ClassInfo(),
        TFieldDef::ClassInfo(), TDataSource::ClassInfo(),
        TFDConnection::ClassInfo(), TFDPhysSQLiteDriverLink::ClassInfo(), TFDSQLiteFunction::ClassInfo(),
        TFDQuery::ClassInfo(), TFDMemTable::ClassInfo(), TFDMetaInfoQuery::ClassInfo(), TFDIndex::ClassInfo(),
        TFDAggregate::ClassInfo(), TFDParam::ClassInfo(), TClientDataSet::ClassInfo(), TDBGrid::ClassInfo(),
        TColumn::ClassInfo(), TBindSourceDB::ClassInfo(), TBindNavigator::ClassInfo(),
    };
}

// Nothing here runs by itself at start-up: call this before reading a form file that names one of
// these classes.
void RegisterDataClasses() { RegisterClasses(DataClasses()); }
