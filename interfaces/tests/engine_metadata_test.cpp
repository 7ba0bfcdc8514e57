// The engine family as generated for the multilingual line: members sit in
// the slots and carry the dispatch ids that clients of the engine rely on.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "interfaces/engine_dispatch.h"

namespace mv::interfaces {
namespace {

using atl::InterfaceInfo;
using atl::InterfaceMetadata;
using atl::MemberKind;

// Looks a member up by name and kind together, because a property's get and put entries share one
// name and differ only in kind. The result points into the metadata table itself; null means that
// no entry matches both.
const atl::MemberInfo* Find(const InterfaceInfo& info, const char* name, MemberKind kind) {
    for (UINT i = 0; i < info.member_count; ++i) {
        if (std::strcmp(info.members[i].name, name) == 0 && info.members[i].kind == kind) return &info.members[i];
    }
    return nullptr;
}

// Pins the binary contract member by member. A client compiled against these interfaces calls by
// slot number and a late-bound one by dispatch id, so a shift in either breaks callers without a
// compile error.
TEST(EngineMetadataTest, MembersSitInTheirSlotsWithTheirDispatchIds) {
    struct Case {
        const InterfaceInfo& info;
        const char* member;
        MemberKind kind;
        // Counted from the start of the vtable, inherited slots included. IUnknown takes 0 to 2
        // and IDispatch 3 to 6, so a dual interface's own members begin at 7.
        UINT slot;
        DISPID dispid;
        // The return value counts as a parameter: the property gets below, which take no index,
        // have 1.
        UINT params;
    };
    const MemberKind method = MemberKind::kMethod, get = MemberKind::kPropertyGet, put = MemberKind::kPropertyPut;
    // The rows cover versions of an interface side by side, since a name may move between them:
    // StartTranslation has slot 16 and id 0x97 in ITranslationEngine3, but slot 12 and id 0x6 in
    // ITranslationEngine. GetCachedDecorePrefs sits in slot 3 because its interface derives from
    // IUnknown directly, and having no dispatch id it is listed with DISPID_UNKNOWN.
    const Case cases[] = {
        {InterfaceMetadata<ITranslationEngine3>::info, "TranslationEngineSpecification", get, 7, 0x65, 1},
        {InterfaceMetadata<ITranslationEngine3>::info, "Preferences", put, 10, 0x78, 1},
        {InterfaceMetadata<ITranslationEngine3>::info, "StartTranslation", method, 16, 0x97, 5},
        {InterfaceMetadata<ITranslationEngine2>::info, "Preferences", get, 11, 0x69, 1},
        {InterfaceMetadata<ITranslationEngine2>::info, "Translate1", method, 15, 0x5, 3},
        {InterfaceMetadata<ITranslationEngine>::info, "StartTranslation", method, 12, 0x6, 5},
        {InterfaceMetadata<IBackgroundTranslation2>::info, "TranslationContextResult", get, 11, 0x5, 1},
        {InterfaceMetadata<IBackgroundTranslation>::info, "SetErrorInterface", method, 12, 0x6, 1},
        {InterfaceMetadata<ISimpleTranslationProgress>::info, "NotificationFrequency", get, 7, 0x1, 1},
        {InterfaceMetadata<ISimpleTranslationProgress>::info, "Done", method, 9, 0x3, 1},
        {InterfaceMetadata<ITranslationError>::info, "LogError", method, 7, 0x1, 7},
        {InterfaceMetadata<IUDValidationErrorDetails>::info, "WhichEntry", put, 14, 0xe, 1},
        {InterfaceMetadata<ITranslationEngineSpecification>::info, "FuzzyMatchEditorProgID", get, 20, 0x74, 1},
        {InterfaceMetadata<ITranslationEngineSpecification>::info, "GetRemoteTranslationEngine", method, 21, 0x79, 1},
        {InterfaceMetadata<ITranslationPreferences2>::info, "IsTMADictionaryName", method, 22, 0xf, 2},
        {InterfaceMetadata<ITranslationPreferences>::info, "ValidateDictionary", method, 17, 0xb, 2},
        {InterfaceMetadata<IAlternateWordsInfo2>::info, "FancyGenerateChosenInflection", method, 16, 0x7a, 15},
        {InterfaceMetadata<IAlternateWordsInfo>::info, "CheckWordMatches", method, 16, 0x7a, 8},
        {InterfaceMetadata<IStringArrayTranslationContext>::info, "GetString", method, 8, 0x60020001, 2},
        {InterfaceMetadata<ICachedDecorePrefs>::info, "GetCachedDecorePrefs", method, 3, DISPID_UNKNOWN, 3},
    };
    for (const Case& c : cases) {
        const auto* m = Find(c.info, c.member, c.kind);
        // Fatal, because the checks below read through m. The others are not, so one run shows
        // every wrong number of a member.
        ASSERT_NE(nullptr, m) << c.info.name << "::" << c.member;
        EXPECT_EQ(c.slot, m->slot) << c.info.name << "::" << c.member;
        EXPECT_EQ(c.dispid, m->dispid) << c.info.name << "::" << c.member;
        EXPECT_EQ(c.params, m->param_count) << c.info.name << "::" << c.member;
    }
}

// Checks what holds for an interface as a whole: its identity, flags, size and owning library.
TEST(EngineMetadataTest, InterfaceKindsAndIdentities) {
    struct Case {
        const InterfaceInfo& info;
        const char* iid;
        // Serves for two checks, IsDispatchable and IsDual, which must agree for each interface
        // listed. Hidden is independent of it: IStringArrayTranslationContext is both dispatchable
        // and hidden.
        bool dispatchable;
        bool hidden;
        // The length of the whole vtable, one more than the last slot. ITranslationContext has 7,
        // just those of IDispatch, so it adds no member; ITranslationSource has 8 and adds one.
        UINT slots;
    };
    const Case cases[] = {
        {InterfaceMetadata<ITranslationEngine3>::info, "5256018C-A999-4347-990A-613AA4EE6FE0", true, false, 17},
        {InterfaceMetadata<ITranslationSource>::info, "52560195-A999-4347-990A-613AA4EE6FE0", true, false, 8},
        {InterfaceMetadata<ITranslationContext>::info, "52560188-A999-4347-990A-613AA4EE6FE0", true, false, 7},
        {InterfaceMetadata<IStringArrayTranslationContext>::info, "52560182-A999-4347-990A-613AA4EE6FE0", true,
         true, 9},
        {InterfaceMetadata<ICachedDecorePrefs>::info, "5256013D-A999-4347-990A-613AA4EE6FE0", false, true, 4},
        {InterfaceMetadata<IInternalObjectIdentification>::info, "52560168-A999-4347-990A-613AA4EE6FE0", false,
         false, 4},
    };
    for (const Case& c : cases) {
        // Compares GUID values, as info.iid is a pointer.
        EXPECT_EQ(MakeGuid(c.iid), *c.info.iid) << c.info.name;
        EXPECT_EQ(c.dispatchable, c.info.IsDispatchable()) << c.info.name;
        EXPECT_EQ(c.dispatchable, c.info.IsDual()) << c.info.name;
        EXPECT_EQ(c.hidden, c.info.IsHidden()) << c.info.name;
        EXPECT_EQ(c.slots, c.info.slot_count) << c.info.name;
        // Compares addresses: each interface must refer to the one library object, not to an equal
        // copy.
        EXPECT_EQ(&kPiloEJTranslationEngineLib, c.info.library) << c.info.name;
    }
    // The type-based lookup and the named constant must give the same identity.
    EXPECT_EQ(IidOf<ITranslationSink>(), IID_ITranslationSink);
}

// Checks the library's own description, then two of its classes as found by CLSID.
TEST(EngineMetadataTest, LibraryAndClassesOfTheMultilingualLine) {
    const auto& lib = kPiloEJTranslationEngineLib;
    EXPECT_STREQ("PiloEJTranslationEngineLib", lib.name);
    EXPECT_EQ(MakeGuid("DDEEF071-1950-4F91-8BD1-9C4748EDE4A2"), *lib.libid);
    EXPECT_EQ(1, lib.major_version);
    EXPECT_EQ(0, lib.minor_version);
    EXPECT_EQ(0x409u, lib.lcid);
    EXPECT_STREQ("Tenzo Ruriz E to J Translation Engine Type Library", lib.help);

    const auto* engine = lib.FindCoClass(MakeGuid("AD753890-8CF1-44BF-A8C5-10B604A3BE0C"));
    ASSERT_NE(nullptr, engine);
    EXPECT_STREQ("TranslationEngine", engine->name);
    // An exact comparison, so an additional flag on the class fails too.
    EXPECT_EQ(TYPEFLAG_FCANCREATE, engine->type_flags);
    // Fatal, since index 17 is read below and exists only with 18 entries. Checking the first and
    // last entries along with the count catches a list that was cut short or shifted.
    ASSERT_EQ(18u, engine->interface_count);
    EXPECT_EQ(&InterfaceMetadata<ITranslationEngine3>::info, engine->interfaces[0]);
    EXPECT_EQ(&InterfaceMetadata<IDictionaryBrowsingFinder>::info, engine->interfaces[17]);

    const auto* preferences = lib.FindCoClass(CLSID_TranslationPreferences);
    ASSERT_NE(nullptr, preferences);
    // Hidden from browsers yet still creatable, unlike the engine class, which carries the create
    // flag alone.
    EXPECT_EQ(TYPEFLAG_FCANCREATE | TYPEFLAG_FHIDDEN, preferences->type_flags);
    EXPECT_EQ(&InterfaceMetadata<ITranslationPreferences2>::info, preferences->interfaces[0]);
}

}  // namespace
}  // namespace mv::interfaces
