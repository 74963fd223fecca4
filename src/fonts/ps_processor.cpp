#include "fonts/ps_processor.h"

#include <unordered_set>

#include "fonts/font_stream.h"

namespace qv {

namespace {

// Keeps the nesting count and the budget of a run in step when a run ends by an exception.
class TRunGuard {
 public:
  explicit TRunGuard(int32_t& Nesting) : FNesting(Nesting) {}
  ~TRunGuard() { --FNesting; }

 private:
  int32_t& FNesting;
};

bool IsTrailerByte(uint8_t C) { return C == 0 || C == 9 || C == 10 || C == 13 || C == ' ' || C == '0'; }

}  // namespace

TPSProcessor::TPSProcessor(const TBytes& Data) : TPSProcessor(Data.data(), Data.size()) {}

TPSProcessor::TPSProcessor(const uint8_t* Data, size_t Size) {
  RegisterCommands();
  Tokenizer = std::make_unique<TPSTokenizer>(Data, Size);
  Stack = std::make_unique<TPSStack>(this);
  SystemDict = NewDictionary();
  FontDirectory = NewDictionary();
  DictStack.push_back(SystemDict);
  CurrentDict = SystemDict;
}

TPSProcessor::~TPSProcessor() {
  // Storing into a present dictionary key copies the new value's items into the stored item,
  // which can make an item hold itself through its items. Every such item stays reachable from
  // a dictionary (entries are never removed), so emptying the items of everything reachable
  // from the dictionaries and arrays breaks every cycle before the objects are freed.
  std::vector<TPSItemRef> work;
  for (int32_t i = 0; i < OwnedObjects.Count(); ++i) {
    TObject* obj = OwnedObjects[i];
    if (auto* d = dynamic_cast<TPSDictionary*>(obj)) {
      int32_t pos = 0;
      while (TObject* e = d->GetNext(pos)) work.push_back(static_cast<TPSDictionaryItem*>(e)->Item);
    } else if (auto* a = dynamic_cast<TPSArray*>(obj)) {
      for (auto& it : a->Items) work.push_back(it);
    }
  }
  for (int32_t i = 0; i < Stack->Count; ++i) work.push_back(Stack->Items[size_t(i)]);
  std::unordered_set<const IPSStackItem*> seen;
  std::vector<TPSItemRef> keep;
  while (!work.empty()) {
    TPSItemRef item = std::move(work.back());
    work.pop_back();
    if (!item || !seen.insert(item.get()).second) continue;
    TPSStackItemArray& items = item->ItemsRef();
    for (auto& it : items) work.push_back(std::move(it));
    items.clear();
    keep.push_back(std::move(item));
  }
  keep.clear();
  Stack.reset();
  OwnedObjects.Clear();
}

TObject* TPSProcessor::AddOwnedObject(TObject* Obj) {
  OwnedObjects.Add(Obj);
  return Obj;
}

TPSDictionary* TPSProcessor::NewDictionary() {
  Charge(256);
  auto* d = new TPSDictionary();
  AddOwnedObject(d);
  return d;
}

void TPSProcessor::EnterRun(int64_t Budget) {
  if (FNesting == 0) {
    FOps = 0;
    FBudget = Budget;
  }
  ++FNesting;
  if (FNesting > MaxNesting) throw EPSException(u"PS procedures nested too deeply");
}

void TPSProcessor::CountOperation() {
  if (++FOps > FBudget) throw EPSException(u"PS operation limit exceeded");
}

void TPSProcessor::Charge(int64_t Bytes) {
  FAllocated += Bytes;
  if (FAllocated > MaxAllocation) throw EPSException(u"PS memory limit exceeded");
}

// ---- running

void TPSProcessor::Execute() {
  TRunGuard guard(FNesting);
  EnterRun(ExecuteLimit);
  TPSTokenizer& tk = *Tokenizer;
  tk.Cur = 0;
  tk.Eof = false;
  tk.NextToken(true);
  int32_t depth = 0;
  while (!tk.Eof) {
    CountOperation();
    const TPSToken& t = *tk.Token;
    switch (t.Kind) {
      case pttString:
      case pttHexString: {
        TPSItemRef s = Stack->PushNew(psiString);
        s->SetBytes(t.Bytes);
        break;
      }
      case pttArrayStart:
      case pttProcStart:
        // Nested brackets become nested item lists, which are freed recursively: bounded.
        if (depth >= MaxNesting) throw EPSException(u"PS procedures nested too deeply");
        Stack->PushNew(t.Kind == pttArrayStart ? psiArrayStart : psiProcStart);
        ++depth;
        break;
      case pttArrayEnd:
      case pttProcEnd: {
        const bool isArray = t.Kind == pttArrayEnd;
        const TPSStackItemType start = isArray ? psiArrayStart : psiProcStart;
        int32_t m = Stack->Count - 1;
        while (m >= 0 && Stack->Items[size_t(m)]->GetItemType() != start) --m;
        if (m < 0) throw EPSException(isArray ? u"Array end without start" : u"Proc end witjout start");
        TPSItemRef mark = Stack->Items[size_t(m)];
        TPSStackItemArray& items = mark->ItemsRef();
        items.clear();
        items.reserve(size_t(Stack->Count - m - 1));
        for (int32_t i = m + 1; i < Stack->Count; ++i) items.push_back(std::move(Stack->Items[size_t(i)]));
        Stack->Count = m + 1;
        mark->SetItemType(isArray ? psiArray : psiProc);
        --depth;
        break;
      }
      case pttName:
      case pttTrue:
      case pttFalse:
        Stack->PushName(psiLiteral, t.Text);
        break;
      case pttNumber:
        Stack->PushNumber(psiNumber, t.Number);
        break;
      case pttCommand:
        if (depth > 0) {
          Stack->PushName(psiCommand, t.Text);
        } else {
          TPSItemRef cmd = NewPSItem(this, psiCommand);
          cmd->SetName(t.Text);
          ExecuteItem(cmd);
        }
        break;
      default:
        break;  // comments, line ends, tabs, PDF keywords, dictionary brackets
    }
    tk.NextToken(true);
  }
}

void TPSProcessor::ExecuteProc(const TPSItemRef& Proc) {
  TRunGuard guard(FNesting);
  EnterRun(ProcLimit);
  if (!Proc) return;
  // The items are held while they run: a procedure may store into the item it runs from.
  TPSStackItemArray items = Proc->GetItems();
  for (const TPSItemRef& item : items) {
    CountOperation();
    ExecuteItem(item);
  }
}

void TPSProcessor::ExecuteItem(const TPSItemRef& Item) {
  switch (Item->GetItemType()) {
    case psiNumber:
      Stack->PushNumber(psiNumber, Item->GetNumber());
      break;
    case psiString: {
      TPSItemRef s = Stack->PushNew(psiString);
      s->SetBytes(Item->GetBytes());
      s->SetObject(Item->GetObject());
      break;
    }
    case psiArray: {
      TPSItemRef a = Stack->PushNew(psiArray);
      a->SetItems(Item->GetItems());
      a->SetObject(Item->GetObject());
      break;
    }
    case psiLiteral:
      Stack->PushName(psiLiteral, Item->GetName());
      break;
    case psiDictionary:
      Stack->PushNew(psiDictionary)->SetObject(Item->GetObject());
      break;
    case psiProc:
      Stack->Push(Item);
      break;
    case psiCommand: {
      const String& name = Item->GetName();
      if (const TPSCommandRec* cmd = FindPSCommand(name)) {
        const TPSCommandProc proc = cmd->Proc;
        (this->*proc)();
        return;
      }
      TPSItemRef found;
      bool ok = CurrentDict && CurrentDict->TryGetItem(name, found);
      for (size_t i = DictStack.size(); !ok && i > 0; --i) ok = DictStack[i - 1]->TryGetItem(name, found);
      if (!ok) throw EPSException(u"Unknown command " + name);
      if (found && found->GetItemType() == psiProc) {
        ExecuteProc(found);
      } else if (found) {
        Stack->Push(found);
      }
      break;
    }
    default:
      throw EPSException(u"Incorrect item");
  }
}

void TPSProcessor::Eexec() {
  PopItem();  // the file operand
  if (DictStack.size() >= size_t(PSMaxEntries)) throw EPSException(u"PS dictionary stack overflow");
  DictStack.push_back(SystemDict);
  CurrentDict = SystemDict;

  TPSTokenizer& tk = *Tokenizer;
  const uint8_t* data = tk.Data.data();
  int32_t pos = tk.Cur;
  if (pos < tk.Stop && (data[pos] == 10 || data[pos] == 13)) ++pos;
  TBytes plain;
  plain.reserve(size_t(tk.Stop - pos));
  uint32_t r = 55665;
  // The trailer is 512 (or, at the end of the program, all remaining) bytes of NUL, tab, line
  // end, blank or the digit 0. runEnd is the end of the run of such bytes last measured, so
  // every byte is looked at a bounded number of times.
  int32_t runEnd = -1;
  while (pos < tk.Stop) {
    uint8_t c = data[pos];
    if (IsTrailerByte(c)) {
      if (runEnd <= pos) {
        runEnd = pos;
        while (runEnd < tk.Stop && IsTrailerByte(data[runEnd])) ++runEnd;
      }
      if (runEnd - pos >= 512 || runEnd == tk.Stop) {
        pos = runEnd;
        break;
      }
    }
    plain.push_back(uint8_t(c ^ (r >> 8)));
    r = ((c + r) * 52845u + 22719u) & 0xFFFFu;
    ++pos;
  }
  tk.Cur = pos;

  std::unique_ptr<TPSTokenizer> section =
      std::make_unique<TPSTokenizer>(plain.size() > 4 ? plain.data() + 4 : plain.data(),
                                     plain.size() > 4 ? plain.size() - 4 : 0);
  std::swap(Tokenizer, section);
  try {
    Execute();
  } catch (...) {
    std::swap(Tokenizer, section);
    throw;
  }
  std::swap(Tokenizer, section);

  if (!DictStack.empty()) DictStack.pop_back();
  if (!DictStack.empty()) CurrentDict = DictStack.back();
}

// ---- the command table

const THtObjectDictionary& PSCommandTable() {
  // Built once, on first use; the initialisation of a function-local static is thread-safe.
  static const std::unique_ptr<THtObjectDictionary> table(TPSProcessor::BuildCommandTable());
  return *table;
}

void RegisterCommands() { (void)PSCommandTable(); }

const TPSCommandRec* FindPSCommand(StringView Name) {
  TObject* obj = nullptr;
  if (!PSCommandTable().TryGetValue(Name, obj)) return nullptr;
  return static_cast<const TPSCommandRec*>(obj);
}

}  // namespace qv
