// The small PostScript interpreter that runs Type 1 font programs (with the eexec decryption of
// their private part) and PDF calculator functions (type 4). It knows the operators that those
// programs use, procedures, arrays, strings, dictionaries with a dictionary stack and the font
// directory.
//
// A calculator function is run as: create a processor over the function's text, Execute (which
// leaves the function's procedure on the stack), pop the procedure, and for each evaluation
// ClearStack, push the inputs with Stack.PushNumber, ExecuteProc and read the numbers left on
// the stack from the bottom up.
//
// Every run is bounded: a top-level Execute or ExecuteProc has an operation budget (a looping
// program raises EPSException instead of hanging), procedures and eexec sections nest to a
// fixed depth, and the memory that arrays, strings and dictionaries take is capped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fonts/ps_objects.h"
#include "foundation/object_list.h"

namespace qv {

class TPSProcessor;
using TPSCommandProc = void (TPSProcessor::*)();

class TPSCommandRec : public TObject {
 public:
  TPSCommandRec(const String& AName, TPSCommandProc AProc) : Name(AName), Proc(AProc) {}
  String Name;
  TPSCommandProc Proc;
};

class TPSProcessor : public TObject {
 public:
  explicit TPSProcessor(const TBytes& Data);
  TPSProcessor(const uint8_t* Data, size_t Size);
  ~TPSProcessor() override;
  TPSProcessor(const TPSProcessor&) = delete;
  TPSProcessor& operator=(const TPSProcessor&) = delete;

  // Runs the tokenizer's program from its first byte to its end.
  void Execute();
  // Runs each element of Proc's items in order.
  void ExecuteProc(const TPSItemRef& Proc);
  void ExecuteItem(const TPSItemRef& Item);
  void ClearStack() { Stack->Clear(); }
  // Adds Obj to the processor's owned objects and returns it.
  TObject* AddOwnedObject(TObject* Obj);
  // The eexec operator: decrypts the binary section after the current token and runs it.
  void Eexec();

  // The bottom first; starts as [SystemDict].
  std::vector<TPSDictionary*> DictStack;
  // Dictionaries taken off the dictionary stack by end, in that order (not owning: every
  // dictionary is owned by OwnedObjects, and one can be ended more than once).
  std::vector<TPSDictionary*> Dictionaries;
  std::unique_ptr<TPSTokenizer> Tokenizer;
  TPSDictionary* CurrentDict = nullptr;
  String EncodingName;
  // Arrays, strings and dictionaries made at run time.
  THtObjectList OwnedObjects{true};
  TPSArray* Encoding = nullptr;
  TPSArray* Subrs = nullptr;
  TPSArray* OtherSubrs = nullptr;
  TPSDictionary* SystemDict = nullptr;
  TPSDictionary* FontDict = nullptr;
  TPSDictionary* CharStrings = nullptr;
  TPSDictionary* FontInfo = nullptr;
  TPSDictionary* Private = nullptr;
  TPSDictionary* FontDirectory = nullptr;
  std::unique_ptr<TPSStack> Stack;

  // Limits of one top-level run.
  static constexpr int64_t ExecuteBudget = 10'000'000;  // operations of Execute
  static constexpr int64_t ProcBudget = 1'000'000;      // operations of a top-level ExecuteProc
  static constexpr int32_t MaxNesting = 100;            // procedures and eexec sections
  static constexpr int64_t MaxAllocation = 128 << 20;   // bytes of arrays, strings, dictionaries
  // The budgets in force (tests lower them).
  int64_t ExecuteLimit = ExecuteBudget;
  int64_t ProcLimit = ProcBudget;

 private:
  friend const THtObjectDictionary& PSCommandTable();
  static THtObjectDictionary* BuildCommandTable();

  // Budget and depth bookkeeping around the entry points.
  void EnterRun(int64_t Budget);
  void LeaveRun() { --FNesting; }
  void CountOperation();
  void Charge(int64_t Bytes);
  TPSDictionary* NewDictionary();

  // Operand helpers.
  TPSItemRef PopItem() { return Stack->Pop(); }
  double PopNumber();
  int32_t PopInteger();
  bool PopBoolean();
  void PushNumber(double V);
  void PushBoolean(bool V);
  TPSDictionary* ItemDictionary(const TPSItemRef& Item, bool Raise = true);
  void ReplaceTopNumber(double V);
  const TBytes& StringBytes(const TPSItemRef& Item);
  double TopAsNumber();
  void RunIfTrue(const TPSItemRef& Cond, const TPSItemRef& Proc);

  // The built-in operators.
  void DoAdd();
  void DoSub();
  void DoMul();
  void DoCvi();
  void DoCvr();
  void DoCvlit();
  void DoNot();
  void DoNothing();
  void DoArray();
  void DoString();
  void DoDict();
  void DoBegin();
  void DoEnd();
  void DoCurrentDict();
  void DoSystemDict();
  void DoFontDirectory();
  void DoDef();
  void DoKnown();
  void DoGet();
  void DoPut();
  void DoDup();
  void DoExch();
  void DoIndex();
  void DoPop();
  void DoRoll();
  void DoCopy();
  void DoExec();
  void DoIf();
  void DoIfElse();
  void DoFor();
  void DoMark();
  void DoClearToMark();
  void DoCurrentFile();
  void DoReadString();
  void DoDefineFont();
  void DoFindFont();
  void DoStandardEncoding();
  // The rest of PDF's calculator set, for type 4 functions.
  void DoAbs();
  void DoNeg();
  void DoDiv();
  void DoIdiv();
  void DoMod();
  void DoCeiling();
  void DoFloor();
  void DoRound();
  void DoTruncate();
  void DoSqrt();
  void DoSin();
  void DoCos();
  void DoAtan();
  void DoExp();
  void DoLn();
  void DoLog();
  void DoEq();
  void DoNe();
  void DoGt();
  void DoGe();
  void DoLt();
  void DoLe();
  void DoAnd();
  void DoOr();
  void DoXor();
  void DoBitshift();
  void Compare(int Op);
  void Bitwise(int Op);

  int64_t FOps = 0;
  int64_t FBudget = 0;
  int32_t FNesting = 0;
  int64_t FAllocated = 0;
};

// The process-wide command table, built on first use (thread-safe).
const THtObjectDictionary& PSCommandTable();
// Builds the command table when it does not exist yet.
void RegisterCommands();
// The command of Name, or null.
const TPSCommandRec* FindPSCommand(StringView Name);

}  // namespace qv
