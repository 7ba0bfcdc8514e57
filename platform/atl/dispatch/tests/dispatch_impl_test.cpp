/*
 * Tests late-bound calls by driving a TextStore object through IDispatch and comparing the outcome
 * with the object's own state. Arguments builds the parameter block, the fixture resolves names to
 * ids and invokes them, and the tests cover conversion, by-reference and named arguments, refused
 * calls, error reporting and inherited members. The fixture owns one reference to the store beside
 * the dispatch pointer and checks at the end that the object was destroyed once. The last test
 * repeats the lifetime check without the fixture and adds interface identity.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/atl/dispatch/tests/text_store.h"

namespace mv::atl::testing {
namespace {

// Arguments in their natural order; Params() lays them out as Invoke wants
// them (reversed, named ones first).
class Arguments {
public:
    // The VARIANT is stored as a plain structure, so a string or object in it still belongs to the
    // Variant the test passed in, which has to outlive the call.
    Arguments& Add(const VARIANT& v) {
        positional_.push_back(v);
        return *this;
    }
    // Ids and values go into parallel lists; entry i of one belongs to entry i of the other.
    Arguments& Named(DISPID id, const VARIANT& v) {
        named_ids_.push_back(id);
        named_.push_back(v);
        return *this;
    }
    // Builds rgvarg with the named values in the order they were added, then the positional ones
    // backwards. Repeat with "ab" and 2 becomes {2, "ab"}, so text has index 1 when an argument
    // error is reported. The result points into this object and is valid until the next change to
    // it or the next Params call.
    DISPPARAMS* Params() {
        laid_out_ = named_;
        laid_out_.insert(laid_out_.end(), positional_.rbegin(), positional_.rend());
        params_ = {laid_out_.data(), named_ids_.data(), static_cast<UINT>(laid_out_.size()),
                   static_cast<UINT>(named_ids_.size())};
        return &params_;
    }

private:
    std::vector<VARIANT> positional_, named_, laid_out_;
    std::vector<DISPID> named_ids_;
    DISPPARAMS params_{};
};

// Borrows the pointer: the variable behind it must live through the call, and the test keeps
// ownership of what it holds afterwards.
VARIANT ByRef(VARTYPE type, void* pointer) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | type;
    v.byref = pointer;
    return v;
}

// With DISP_E_PARAMNOTFOUND this is the usual Automation mark for an argument the caller left out.
VARIANT Error(SCODE code) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = code;
    return v;
}

// The store is created with a raw new, so the fixture takes and drops its own reference by hand.
// The counter passed to the constructor lets TearDown notice both a leaked reference and a second
// destruction.
class DispatchImplTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = new TextStore(&destroyed_);
        store_->AddRef();
        ASSERT_EQ(S_OK, store_->QueryInterface(IID_IDispatch, dispatch_.ReleaseAndGetVoidAddressOf()));
    }
    void TearDown() override {
        // The dispatch pointer goes first, so that the Release below gives up the last reference
        // the fixture holds and the count can be checked right after it.
        dispatch_.Reset();
        store_->Release();
        EXPECT_EQ(1, destroyed_);
    }

    DISPID Id(const char16_t* name) {
        auto* text = const_cast<LPOLESTR>(name);
        // A value unlike the ids the tests expect, so an id that was never written stands out.
        DISPID id = 12345;
        EXPECT_EQ(S_OK, dispatch_->GetIDsOfNames(IID_NULL, &text, 1, 0, &id)) << "name";
        return id;
    }

    // Passes no EXCEPINFO, so a failing method's own HRESULT comes back instead of
    // DISP_E_EXCEPTION. Tests that need the exception details call Invoke directly.
    HRESULT Call(const char16_t* name, Arguments& args, VARIANT* result = nullptr, UINT* argError = nullptr,
                 WORD flags = DISPATCH_METHOD) {
        return dispatch_->Invoke(Id(name), IID_NULL, 0, flags, args.Params(), result, nullptr, argError);
    }

    int destroyed_ = 0;
    TextStore* store_ = nullptr;
    ComPtr<IDispatch> dispatch_;
};

TEST_F(DispatchImplTest, InvokeByNameReachesTheVtableMethodAndSeesItsState) {
    Variant text(u"abc");
    Arguments append;
    append.Add(text);
    auto* name = const_cast<LPOLESTR>(u"aPPeND");  // names match without regard to case
    DISPID id = 0;
    ASSERT_EQ(S_OK, dispatch_->GetIDsOfNames(IID_NULL, &name, 1, 0, &id));
    EXPECT_EQ(0x1, id);
    ASSERT_EQ(S_OK, dispatch_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, append.Params(), nullptr, nullptr, nullptr));
    ASSERT_EQ(std::vector<std::u16string>{u"abc"}, store_->texts);

    // A change through the vtable is what the dispatch side then reads.
    ASSERT_EQ(S_OK, store_->Append(Bstr(u"def").Get()));
    // Count has no arguments; its [out, retval] value arrives in the result instead.
    Arguments none;
    Variant count;
    ASSERT_EQ(S_OK, Call(u"Count", none, &count, nullptr, DISPATCH_PROPERTYGET));
    EXPECT_EQ(VT_I4, count.vt);
    EXPECT_EQ(2, count.lVal);
}

// Each row calls Repeat with a text and a count. Successful rows check the converted result, and
// failing ones check which argument was blamed.
TEST_F(DispatchImplTest, ArgumentsConvertToTheDeclaredTypesOrFailWithTypeMismatch) {
    struct Case {
        const char* what;
        Variant text;
        Variant times;
        HRESULT expected;
        std::u16string result;
        UINT bad_argument;  // index in rgvarg: times is 0, text is 1
    };
    // VT_NULL is a value of its own, unlike VT_EMPTY, and is expected not to turn into a string.
    Variant null_value;
    null_value.vt = VT_NULL;
    // The boolean row gives "-1" because VARIANT_TRUE is -1 and is converted to text as a number.
    Case cases[] = {
        {"declared types", Variant(u"ab"), Variant(LONG{2}), S_OK, u"abab", 0},
        {"VT_I4 to BSTR", Variant(LONG{12}), Variant(LONG{2}), S_OK, u"1212", 0},
        {"BSTR to long", Variant(u"ab"), Variant(u"3"), S_OK, u"ababab", 0},
        {"double to long", Variant(u"x"), Variant(2.0), S_OK, u"xx", 0},
        {"boolean to BSTR", Variant(true), Variant(LONG{1}), S_OK, u"-1", 0},
        {"text that is no number", Variant(u"ab"), Variant(u"three"), DISP_E_TYPEMISMATCH, u"", 0},
        {"null to BSTR", null_value, Variant(LONG{1}), DISP_E_TYPEMISMATCH, u"", 1},
        {"object to long", Variant(u"ab"), Variant(static_cast<IUnknown*>(static_cast<ITextStoreNative*>(store_))), DISP_E_TYPEMISMATCH, u"", 0},
    };
    for (auto& c : cases) {
        Arguments args;
        args.Add(c.text).Add(c.times);
        Variant result;
        // Not a possible index for two arguments, so a failing row that leaves it unwritten is
        // caught.
        UINT bad = 99;
        EXPECT_EQ(c.expected, Call(u"Repeat", args, &result, &bad)) << c.what;
        if (c.expected == S_OK) {
            EXPECT_EQ(VT_BSTR, result.vt) << c.what;
            EXPECT_EQ(c.result, BstrView(result.bstrVal)) << c.what;
        } else {
            EXPECT_EQ(c.bad_argument, bad) << c.what;
            // A refused call must leave the result empty, so callers find no half-made value in
            // it.
            EXPECT_EQ(VT_EMPTY, result.vt) << c.what;
        }
    }
}

TEST_F(DispatchImplTest, ByReferenceInputsAreReadThroughTheirPointers) {
    LONG times = 3;
    Variant inner(u"yo");
    Arguments args;
    // One argument refers to a whole VARIANT that holds a string, the other straight to a LONG;
    // both have to be followed before the usual conversion.
    args.Add(ByRef(VT_VARIANT, &inner)).Add(ByRef(VT_I4, &times));
    Variant result;
    ASSERT_EQ(S_OK, Call(u"Repeat", args, &result));
    EXPECT_EQ(u"yoyoyo", BstrView(result.bstrVal));
}

TEST_F(DispatchImplTest, CallsThatDoNotFitTheDeclarationAreRefused) {
    Variant text(u"a"), two(LONG{2});
    Arguments one_arg, three_args, good, missing;
    one_arg.Add(text);
    three_args.Add(text).Add(two).Add(two);
    good.Add(text).Add(two);
    // The count is right here, so the call passes the parameter count check and fails on the
    // omitted value itself.
    missing.Add(text).Add(Error(DISP_E_PARAMNOTFOUND));
    const DISPID repeat = 0x2, count = 0x3;
    struct Case {
        const char* what;
        DISPID id;
        WORD flags;
        Arguments* args;
        const IID* riid;
        HRESULT expected;
    };
    // Rows vary one thing at a time against a valid Repeat call where they can. The read-only put
    // also lacks the named value, yet expects DISP_E_MEMBERNOTFOUND, so the search by id and kind
    // has to come before the argument checks.
    Case cases[] = {
        {"unknown member id", 0x77, DISPATCH_METHOD, &good, &IID_NULL, DISP_E_MEMBERNOTFOUND},
        {"too few arguments", repeat, DISPATCH_METHOD, &one_arg, &IID_NULL, DISP_E_BADPARAMCOUNT},
        {"too many arguments", repeat, DISPATCH_METHOD, &three_args, &IID_NULL, DISP_E_BADPARAMCOUNT},
        {"method called as a property", repeat, DISPATCH_PROPERTYGET, &good, &IID_NULL, DISP_E_MEMBERNOTFOUND},
        {"read-only property put", count, DISPATCH_PROPERTYPUT, &one_arg, &IID_NULL, DISP_E_MEMBERNOTFOUND},
        {"missing argument", repeat, DISPATCH_METHOD, &missing, &IID_NULL, DISP_E_PARAMNOTOPTIONAL},
        {"interface id not null", repeat, DISPATCH_METHOD, &good, &IID_ITextStore, DISP_E_UNKNOWNINTERFACE},
    };
    for (auto& c : cases) {
        Variant result;
        EXPECT_EQ(c.expected, dispatch_->Invoke(c.id, *c.riid, 0, c.flags, c.args->Params(), &result, nullptr,
                                                nullptr))
            << c.what;
    }
    // None of the refused calls may have stored a text.
    EXPECT_TRUE(store_->texts.empty());
}

// A property put marks its new value with the name DISPID_PROPERTYPUT, while the index stays
// positional. Putting at index 0 of the empty list adds the first text.
TEST_F(DispatchImplTest, IndexedPropertyPutNeedsTheNamedValueArgument) {
    Variant index(LONG{0}), text(u"first");
    Arguments put;
    put.Add(index).Named(DISPID_PROPERTYPUT, text);
    ASSERT_EQ(S_OK, Call(u"Entry", put, nullptr, nullptr, DISPATCH_PROPERTYPUT));
    EXPECT_EQ(std::vector<std::u16string>{u"first"}, store_->texts);

    // Reversal gives the same rgvarg as above, {"first", 0}; the difference is that cNamedArgs is
    // 0, and this alone has to make the call fail.
    Arguments unnamed;
    unnamed.Add(index).Add(text);
    EXPECT_EQ(DISP_E_PARAMNOTFOUND, Call(u"Entry", unnamed, nullptr, nullptr, DISPATCH_PROPERTYPUT));

    Arguments get;
    get.Add(index);
    Variant value;
    // Some Automation callers cannot tell a method call from an indexed read and set both flags;
    // the property getter must still be found.
    ASSERT_EQ(S_OK, Call(u"Entry", get, &value, nullptr, DISPATCH_METHOD | DISPATCH_PROPERTYGET));
    EXPECT_EQ(u"first", BstrView(value.bstrVal));
}

TEST_F(DispatchImplTest, NamedArgumentsBindByParameterName) {
    // The first name is the member and the others are its parameters. A parameter's id is its
    // position in the declaration, so text is 0 and times is 1, whatever order they are asked in.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"Repeat"), const_cast<LPOLESTR>(u"TIMES"),
                        const_cast<LPOLESTR>(u"text")};
    DISPID ids[3] = {};
    ASSERT_EQ(S_OK, dispatch_->GetIDsOfNames(IID_NULL, names, 3, 0, ids));
    EXPECT_EQ(0x2, ids[0]);
    EXPECT_EQ(1, ids[1]);
    EXPECT_EQ(0, ids[2]);

    Variant text(u"ab"), times(LONG{2});
    Arguments args;
    // The values are given with times first, so the call works only if the ids, and not the
    // places, decide the binding.
    args.Named(ids[1], times).Named(ids[2], text);
    Variant result;
    ASSERT_EQ(S_OK, dispatch_->Invoke(ids[0], IID_NULL, 0, DISPATCH_METHOD, args.Params(), &result, nullptr,
                                      nullptr));
    EXPECT_EQ(u"abab", BstrView(result.bstrVal));

    Arguments twice;
    // Both values claim parameter 0. The second is at index 1 of rgvarg, since named values keep
    // their order, and that is the one reported.
    twice.Named(0, text).Named(0, times);
    UINT bad = 99;
    EXPECT_EQ(DISP_E_PARAMNOTFOUND, dispatch_->Invoke(ids[0], IID_NULL, 0, DISPATCH_METHOD, twice.Params(),
                                                      &result, nullptr, &bad));
    EXPECT_EQ(1u, bad);
}

// A name that is not found gets DISPID_UNKNOWN and makes the whole call fail, but the names after
// it are still resolved.
TEST_F(DispatchImplTest, UnknownNamesAreMarkedOneByOne) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"Repeat"), const_cast<LPOLESTR>(u"nope"),
                        const_cast<LPOLESTR>(u"times")};
    DISPID ids[3] = {};
    EXPECT_EQ(DISP_E_UNKNOWNNAME, dispatch_->GetIDsOfNames(IID_NULL, names, 3, 0, ids));
    EXPECT_EQ(0x2, ids[0]);
    EXPECT_EQ(DISPID_UNKNOWN, ids[1]);
    EXPECT_EQ(1, ids[2]);

    LPOLESTR peek = const_cast<LPOLESTR>(u"Peek");  // not on a dispatch interface
    DISPID id = 0;
    EXPECT_EQ(DISP_E_UNKNOWNNAME, dispatch_->GetIDsOfNames(IID_NULL, &peek, 1, 0, &id));
    EXPECT_EQ(DISPID_UNKNOWN, id);
}

TEST_F(DispatchImplTest, OutParametersFillTypedOrVariantReferences) {
    // Splitting at 4 yields "head" and "tail"; the position is passed as text and converted like
    // other inputs.
    store_->texts = {u"headtail"};
    BSTR head = nullptr;
    Variant tail_holder;
    Variant at(u"4");
    Arguments args;
    args.Add(at).Add(ByRef(VT_BSTR, &head)).Add(ByRef(VT_VARIANT, &tail_holder));
    ASSERT_EQ(S_OK, Call(u"Split", args));
    EXPECT_EQ(u"head", BstrView(head));
    EXPECT_EQ(VT_BSTR, tail_holder.vt);
    EXPECT_EQ(u"tail", BstrView(tail_holder.bstrVal));
    // A string written through a plain BSTR reference belongs to the caller, while the one in
    // tail_holder is freed by its Variant.
    SysFreeString(head);

    LONG wrong = 0;
    Arguments mismatched;
    // In rgvarg the order is tail, wrong, at, so the LONG reference that cannot take a BSTR has
    // index 1.
    mismatched.Add(at).Add(ByRef(VT_I4, &wrong)).Add(ByRef(VT_VARIANT, &tail_holder));
    UINT bad = 99;
    EXPECT_EQ(DISP_E_TYPEMISMATCH, Call(u"Split", mismatched, nullptr, &bad));
    EXPECT_EQ(1u, bad);

    Arguments by_value;
    // An [out] parameter needs a reference to write to, so plain values are a type mismatch even
    // though the count fits.
    by_value.Add(at).Add(at).Add(at);
    EXPECT_EQ(DISP_E_TYPEMISMATCH, Call(u"Split", by_value));
}

TEST_F(DispatchImplTest, InOutParametersConvertAndWriteBack) {
    // The method may replace the string, so the test frees whatever the variable holds after the
    // call and not the pointer it allocated.
    BSTR text = SysAllocString(u"abc");
    Arguments typed;
    typed.Add(ByRef(VT_BSTR, &text));
    ASSERT_EQ(S_OK, Call(u"Reverse", typed));
    EXPECT_EQ(u"cba", BstrView(text));
    SysFreeString(text);

    // A reference to a VARIANT can change its type on the way back: the LONG 123 becomes "123", is
    // reversed and returns as the string "321".
    Variant number(LONG{123});  // converted to the declared BSTR, written back as one
    Arguments converted;
    converted.Add(ByRef(VT_VARIANT, &number));
    ASSERT_EQ(S_OK, Call(u"Reverse", converted));
    EXPECT_EQ(VT_BSTR, number.vt);
    EXPECT_EQ(u"321", BstrView(number.bstrVal));
}

// A parameter declared as VARIANT accepts what it is given, so the LONG must come back as VT_I4
// and not as text or another number type.
TEST_F(DispatchImplTest, VariantParametersPassUnconverted) {
    Variant value(LONG{7});
    Arguments args;
    args.Add(value);
    Variant copy;
    ASSERT_EQ(S_OK, Call(u"Echo", args, &copy));
    EXPECT_EQ(VT_I4, copy.vt);
    EXPECT_EQ(7, copy.lVal);
}

TEST_F(DispatchImplTest, NumbersAndBooleansComeBackInTheirDeclaredTypes) {
    // The factor becomes the double 1.5 and the count the UINT 4, so the product is 6.0 and keeps
    // its declared type VT_R8.
    Variant factor(u"1.5"), count(LONG{4});
    Arguments scale;
    scale.Add(factor).Add(count);
    Variant product;
    ASSERT_EQ(S_OK, Call(u"Scale", scale, &product));
    EXPECT_EQ(VT_R8, product.vt);
    EXPECT_DOUBLE_EQ(6.0, product.dblVal);

    Variant negative(LONG{-1});
    Arguments bad_count;
    bad_count.Add(factor).Add(negative);  // no negative UINT
    EXPECT_EQ(DISP_E_TYPEMISMATCH, Call(u"Scale", bad_count, &product));

    // The pointer is taken through the ITextStoreNative base, which does not derive from
    // IDispatch, so it has to be queried before it can be passed as one.
    Variant self(static_cast<IUnknown*>(static_cast<ITextStoreNative*>(store_)));  // QueryInterface'd to IDispatch
    Variant same;
    Arguments is_self;
    is_self.Add(self);
    ASSERT_EQ(S_OK, Call(u"IsSelf", is_self, &same));
    EXPECT_EQ(VT_BOOL, same.vt);
    EXPECT_EQ(VARIANT_TRUE, same.boolVal);

    Variant empty;  // an empty argument is a null object
    Arguments nothing;
    nothing.Add(empty);
    ASSERT_EQ(S_OK, Call(u"IsSelf", nothing, &same));
    EXPECT_EQ(VARIANT_FALSE, same.boolVal);
}

TEST_F(DispatchImplTest, FailuresComeBackAsExceptionsWithTheErrorInfo) {
    // The HRESULT to fail with travels to the method as an ordinary LONG argument.
    Variant failure(LONG{E_ACCESSDENIED});
    Arguments args;
    args.Add(failure);
    EXCEPINFO exception;
    // Filled with junk so that fields Invoke does not set would show. ClearExcepInfo later frees
    // the strings, which needs valid or null pointers in them.
    std::memset(&exception, 0xAB, sizeof(exception));
    EXPECT_EQ(DISP_E_EXCEPTION,
              dispatch_->Invoke(Id(u"Fail"), IID_NULL, 0, DISPATCH_METHOD, args.Params(), nullptr, &exception,
                                nullptr));
    EXPECT_EQ(E_ACCESSDENIED, exception.scode);
    EXPECT_EQ(u"failed on purpose", BstrView(exception.bstrDescription));
    EXPECT_EQ(u"TextStore", BstrView(exception.bstrSource));
    ClearExcepInfo(&exception);

    // Without an EXCEPINFO the method's own result comes back.
    EXPECT_EQ(E_ACCESSDENIED, Call(u"Fail", args));
}

TEST_F(DispatchImplTest, InheritedMembersAnswerThroughTheDerivedInterface) {
    ComPtr<ITextStoreEx> ex;
    ASSERT_EQ(S_OK, store_->QueryInterface(IID_ITextStoreEx, ex.ReleaseAndGetVoidAddressOf()));
    ComPtr<ITextStore> base;
    ASSERT_EQ(S_OK, store_->QueryInterface(IID_ITextStore, base.ReleaseAndGetVoidAddressOf()));
    // Pointers to two interfaces of one object may differ, so identity is checked with
    // IsSameObject and not by comparing them.
    EXPECT_TRUE(IsSameObject(ex.Get(), base.Get()));

    Variant text(u"x");
    Arguments append;
    append.Add(text);
    // Append comes from the base interface and Clear from the derived one; both are reached
    // through the same dispatch pointer.
    ASSERT_EQ(S_OK, Call(u"Append", append));
    Arguments none;
    ASSERT_EQ(S_OK, Call(u"Clear", none));
    EXPECT_TRUE(store_->texts.empty());

    const InterfaceInfo& info = InterfaceMetadata<ITextStoreEx>::info;
    // IUnknown takes slots 0 to 2 and IDispatch 3 to 6, so the twelve members take 7 to 18 and the
    // vtable has 19 slots. Clear, at table index 11, is therefore in slot 18.
    ASSERT_EQ(12u, info.member_count);
    EXPECT_STREQ("Append", info.members[0].name);
    EXPECT_STREQ("Clear", info.members[11].name);
    EXPECT_EQ(18u, info.members[11].slot);
    EXPECT_EQ(19u, info.slot_count);
}

TEST(DispatchObjectTest, AnswersItsInterfacesAndDiesOnce) {
    int destroyed = 0;
    auto* store = new TextStore(&destroyed);
    store->AddRef();
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, store->QueryInterface(IID_IUnknown, unknown.ReleaseAndGetVoidAddressOf()));
    struct Case {
        const IID* iid;
        HRESULT expected;
    };
    const Case cases[] = {{&IID_ITextStoreEx, S_OK},       {&IID_ITextStore, S_OK},
                          {&IID_IDispatch, S_OK},          {&IID_ITextStoreNative, S_OK},
                          {&IID_ISupportErrorInfo, S_OK},  {&IID_IClassFactory, E_NOINTERFACE},
                          {&IID_ITypeInfo, E_NOINTERFACE}};
    for (const auto& c : cases) {
        // Starts as a non-null value, because a refused QueryInterface has to set the output to
        // null itself.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.expected, unknown->QueryInterface(*c.iid, &out)) << FormatGuid(*c.iid);
        if (c.expected == S_OK) {
            ComPtr<IUnknown> back;
            // COM requires the same IUnknown pointer from every interface of an object; clients
            // compare these pointers to recognise it.
            static_cast<IUnknown*>(out)->QueryInterface(back.ReleaseAndGetAddressOf());
            EXPECT_EQ(unknown.Get(), back.Get()) << "identity through " << FormatGuid(*c.iid);
            static_cast<IUnknown*>(out)->Release();
        } else {
            EXPECT_EQ(nullptr, out);
        }
    }
    // The reference in unknown still keeps the object alive, so the count must stay 0 until that
    // one is reset.
    store->Release();
    EXPECT_EQ(0, destroyed);
    unknown.Reset();
    EXPECT_EQ(1, destroyed);
}

}  // namespace
}  // namespace mv::atl::testing
