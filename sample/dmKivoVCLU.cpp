/*
 * Builds the sample's sales data in several data sets when the module is created. Loading the form
 * text binds the handlers; DataModuleCreate then opens the connection, whose after-connect handler
 * runs the SQL script below. After that, rows for later years are appended through a query, copied
 * to the memory table and, through the client data set's after-open handler, written there too.
 * The steps depend on each other's results, so their order matters.
 */
#include "dmKivoVCLU.h"

#include "data/DBClient.h"
#include "data/FDConnection.h"
#include "data/FDDataSet.h"
#include "rtl/Streaming.h"
#include "rtl/SysUtils.h"
#include "rtl/Thread.h"

TdmKIVO* dmKIVO = nullptr;

KIVO_BEGIN_CLASS(TdmKIVO, "dmKivoVCLU")
    c.Method("DataModuleCreate", &TdmKIVO::DataModuleCreate);
    c.Method("DataModuleDestroy", &TdmKIVO::DataModuleDestroy);
    c.Method("FDConnectionAfterConnect", &TdmKIVO::FDConnectionAfterConnect);
    c.Method("FDSQLiteFunctionXmYCalculate", &TdmKIVO::FDSQLiteFunctionXmYCalculate);
    c.Method("ClientDataSetSalesInfoAfterOpen", &TdmKIVO::ClientDataSetSalesInfoAfterOpen);
KIVO_END_CLASS

namespace {

KIVO_EXCEPTION(EIntOverflow, Exception);

// FDConnectionAfterConnect runs these from first to last, so each table stands before the rows and
// views that use it, and Multiply_Quiz comes after the two views it joins. With the 2018 rows
// alone, the running total starts 100, 220, 340. The moving average of month 1 has no preceding
// row, so it is (100 + 120) / 2 = 110.
const char* const SalesDatabaseStatements[] = {
    "CREATE TABLE SalesInfo (year INT NOT NULL, month INT NOT NULL, amount NUMERIC(10,2), PRIMARY KEY(year,month));",
    "INSERT INTO SalesInfo(year,month,amount) VALUES(2018,1,100), (2018,2,120), (2018,3,120), (2018,4,110), "
    "(2018,5,130), (2018,6,140), (2018,7,150), (2018,8,120), (2018,9,110), (2018,10,150),(2018,11,170), (2018,12,200);",
    "CREATE TABLE Multiply_Limit (Multiplier INT NOT NULL);",
    "INSERT INTO Multiply_Limit(Multiplier) VALUES(1), (2), (3), (4), (5), (6), (7), (8), (9), (10), (11), (12);",
    "CREATE VIEW [Sales running total] as SELECT month, amount, SUM(amount) OVER (ORDER BY month) RunningTotal FROM SalesInfo;",
    "CREATE VIEW [Sales_moving_average] as SELECT month, amount, AVG(amount) OVER (ORDER BY month ROWS BETWEEN 1 "
    "PRECEDING AND 1 FOLLOWING ) SalesMovingAverage FROM SalesInfo;",
    "CREATE VIEW [Multiply_Twos] as select Multiplier, XmY( Multiplier, 2) as Twos from Multiply_Limit;",
    "CREATE VIEW [Multiply_Threes] as select Multiplier, XmY( Multiplier, 3) as Threes from Multiply_Limit;",
    "CREATE VIEW [Multiply_Fours] as select Multiplier, XmY( Multiplier, 4) as Fours from Multiply_Limit;",
    "CREATE VIEW [Multiply_Fives] as select Multiplier, XmY( Multiplier, 5) as Fives from Multiply_Limit;",
    "CREATE VIEW [Multiply_Sixes] as select Multiplier, XmY( Multiplier, 6) as Sixes from Multiply_Limit;",
    "CREATE VIEW [Multiply_Sevens] as select Multiplier, XmY( Multiplier, 7) as Sevens from Multiply_Limit;",
    "CREATE VIEW [Multiply_Quiz] as  Select m3.Multiplier, m3.Threes, m7.Sevens from multiply_threes m3 inner join "
    "multiply_sevens m7 on m3.Multiplier = m7.Multiplier;",
};

// One posted record per month of AYear, amount = month x AFactor.
void AppendYear(TDataSet* ADataSet, int AYear, int AFactor) {
    // With a factor of 125, month 1 gets 125 and month 12 gets 1500. SalesInfo has the primary key
    // (year, month), so a year may be appended to it only once.
    for (int month = 1; month <= 12; ++month) {
        ADataSet->Append();
        ADataSet->FieldByName("Year")->SetAsInteger(AYear);
        ADataSet->FieldByName("Month")->SetAsInteger(month);
        ADataSet->FieldByName("Amount")->SetAsFloat(month * AFactor);
        ADataSet->Post();
    }
}

template <class T>
T* Part(const TComponent* AOwner, const char* AName) {
    // A missing component and one of another type both end as null here, so both raise the same
    // error and callers need no null check. The component stays with its owner.
    auto* c = dynamic_cast<T*>(AOwner->FindComponent(AName));
    if (!c) throw EComponentError(Format("dmKIVO: %s is missing from the form text", AName));
    return c;
}

}  // namespace

TdmKIVO::TdmKIVO(TComponent* AOwner) : TDataModule(AOwner) {
    // The first instance takes the global before the form text is loaded; later instances leave it
    // alone, and the destructor clears it only for the instance that holds it.
    if (!dmKIVO) dmKIVO = this;
    InitInheritedComponent(this, TDataModule::ClassInfo());
}

TdmKIVO::~TdmKIVO() {
    if (dmKIVO == this) dmKIVO = nullptr;
}

void TdmKIVO::DataModuleCreate(TObject*) {
    // The multiplication views call XmY, so the function is switched on before the connection
    // opens and creates them.
    Part<TFDSQLiteFunction>(this, "FDSQLiteFunctionXmY")->SetActive(true);
    auto* connection = Part<TFDConnection>(this, "FDConnection");
    // Opening runs FDConnectionAfterConnect, which creates SalesInfo; the query below can only
    // select from it afterwards.
    connection->Open();

    FQuery = new TFDQuery(this);
    FQuery->SetConnection(connection);
    FQuery->Open("Select * from SalesInfo");
    AppendYear(FQuery, 2019, 125);
    // The copy is taken between the two appends, so the memory table gets 2018 and 2019, 24 rows,
    // while the query goes on to hold 2020 as well, 36 rows.
    Part<TFDMemTable>(this, "FDMemTable")->CopyDataSet(FQuery, {coStructure, coRestart, coAppend});
    AppendYear(FQuery, 2020, 150);

    // Creating the data set also opens it, which fires ClientDataSetSalesInfoAfterOpen and so adds
    // the 2021 rows.
    Part<TClientDataSet>(this, "ClientDataSetSalesInfo")->CreateDataSet();
}

void TdmKIVO::DataModuleDestroy(TObject*) {
    OutputDebugString("DataModule destroyed");
    Part<TFDConnection>(this, "FDConnection")->Close();
    if (FStallTime > 0) {
        Sleep(FStallTime);
        OutputDebugString("Destroy after thread sleep");
    }
}

void TdmKIVO::FDConnectionAfterConnect(TObject*) {
    auto* connection = Part<TFDConnection>(this, "FDConnection");
    // The whole script runs at every connect. That works because the database is in memory and
    // starts empty; in one that kept its tables, the first CREATE TABLE would fail at the second
    // connect.
    for (const char* sql : SalesDatabaseStatements) connection->ExecSQL(sql);
}

void TdmKIVO::FDSQLiteFunctionXmYCalculate(TSQLiteFunctionInstance*, TSQLiteInputs* AInputs, TSQLiteOutput* AOutput,
                                           TObject*&) {
    // Multiplier 7 in Multiply_Threes arrives as the inputs 7 and 3 and gives 21. The output is
    // set only when the product fits.
    int64_t product = 0;
    // A wrapped product would be a wrong answer that looks right; the statement fails instead.
    if (__builtin_mul_overflow(AInputs->Inputs(0).AsInt64(), AInputs->Inputs(1).AsInt64(), &product))
        throw EIntOverflow("XmY: the product does not fit in a 64-bit integer");
    AOutput->SetAsInteger(product);
}

void TdmKIVO::ClientDataSetSalesInfoAfterOpen(TDataSet* DataSet) { AppendYear(DataSet, 2021, 175); }
