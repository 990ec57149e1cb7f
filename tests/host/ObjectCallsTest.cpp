// Classes defined in the test itself, for the registration rules and the
// plain-argument forms that the probe (a dictionary class) does not use.

#include "HostFixtures.h"

#include "maxhost/HostClaims.h"
#include "maxhost/HostError.h"

#include "ext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

using namespace maxhost;
using testing::HasSubstr;

namespace {

// Both test classes share this layout. plainCount holds how many leading arguments came before the
// first attribute argument.
struct Plain {
    t_object ob;
    long plainCount;
    long size;
    double ratio;
    t_symbol* name;
    long number;
};

t_class* plainClass = nullptr;
t_class* typedClass = nullptr;

// attr_args_offset counts the atoms before the first "@" name, and attr_args_process then applies
// the attribute pairs. argc is narrowed to short for both calls.
void* plainNew(t_symbol*, long argc, t_atom* argv)
{
    auto* x = static_cast<Plain*>(object_alloc(plainClass));
    x->plainCount = attr_args_offset(static_cast<short>(argc), argv);
    attr_args_process(x, static_cast<short>(argc), argv);
    return x;
}

// Receives arguments already converted by the A_LONG, A_DEFSYM signature given to class_new, so
// "4.7" arrives as 4 and a missing symbol as an empty name.
void* typedNew(long number, t_symbol* name)
{
    auto* x = static_cast<Plain*>(object_alloc(typedClass));
    x->number = number;
    x->name = name;
    return x;
}

void* first(Plain*)
{
    return reinterpret_cast<void*>(1);
}

// Registered after first under the same name "which", so object_method returns 2.
void* second(Plain*)
{
    return reinterpret_cast<void*>(2);
}

// With a and b of 3 and 4 and @size 10, the result is 17.
void* answer(Plain* x, void* a, void* b)
{
    return reinterpret_cast<void*>(reinterpret_cast<t_ptr_int>(a) + reinterpret_cast<t_ptr_int>(b) + x->size);
}

void registerClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The CLASS_ATTR macros bind each attribute name to a Plain field.
        plainClass = class_new("plaintest", (method)plainNew, nullptr, sizeof(Plain), nullptr, A_GIMME, 0);
        CLASS_ATTR_LONG(plainClass, "size", 0, Plain, size);
        CLASS_ATTR_DOUBLE(plainClass, "ratio", 0, Plain, ratio);
        CLASS_ATTR_SYM(plainClass, "name", 0, Plain, name);
        class_addmethod(plainClass, (method)first, "which", A_CANT, 0);
        class_addmethod(plainClass, (method)second, "which", A_CANT, 0);
        class_addmethod(plainClass, (method)answer, "answer", A_CANT, 0);
        class_register(CLASS_BOX, plainClass);

        // Missing arguments take defaults: "typedtest" alone gives number 0 and an empty name,
        // while a word where the long belongs makes creation throw.
        typedClass = class_new("typedtest", (method)typedNew, nullptr, sizeof(Plain), nullptr, A_LONG, A_DEFSYM, 0);
        CLASS_ATTR_LONG(typedClass, "number", 0, Plain, number);
        CLASS_ATTR_SYM(typedClass, "name", 0, Plain, name);
        class_register(CLASS_BOX, typedClass);
    });
}

class ObjectCalls : public testing::Test {
protected:
    ObjectCalls() { registerClasses(); }

    Session session;
};

TEST_F(ObjectCalls, PlainArgumentsComeBeforeTheAttributeArguments)
{
    // "1 two" are the two plain arguments. The unknown @nosuch is reported to the console, and
    // processing goes on to @name, which takes only "a" of "a b".
    Box& box = session.create("plaintest 1 two @size 5 @ratio 0.5 @nosuch 1 @name a b");
    auto* x = reinterpret_cast<Plain*>(box.object());
    EXPECT_EQ(x->plainCount, 2);
    EXPECT_EQ(x->size, 5);
    EXPECT_EQ(x->ratio, 0.5);
    EXPECT_STREQ(x->name->s_name, "a");
    EXPECT_THAT(session.consoleText(), HasSubstr("plaintest: error: no attribute named \"nosuch\""));
    EXPECT_EQ(object_attr_getlong(x, gensym("size")), 5);
    // Setting a float on a long attribute truncates 7.8 to 7.
    EXPECT_EQ(object_attr_setfloat(x, gensym("size"), 7.8), MAX_ERR_NONE);
    EXPECT_EQ(x->size, 7);
    EXPECT_EQ(object_attr_setlong(x, gensym("nosuch"), 1), MAX_ERR_GENERIC);
}

TEST_F(ObjectCalls, TypedConstructorsTakeTheirDeclaredArguments)
{
    auto* x = reinterpret_cast<Plain*>(session.create("typedtest 4.7 hello").object());
    EXPECT_EQ(x->number, 4);
    EXPECT_STREQ(x->name->s_name, "hello");
    auto* y = reinterpret_cast<Plain*>(session.create("typedtest").object());
    EXPECT_EQ(y->number, 0);
    EXPECT_STREQ(y->name->s_name, "");
    EXPECT_THROW(session.create("typedtest word"), HostError);
}

TEST_F(ObjectCalls, ALaterMethodOfTheSameNameIsTheOneInForce)
{
    Box& box = session.create("plaintest @size 10");
    EXPECT_EQ(object_method(box.object(), gensym("which")), reinterpret_cast<void*>(2));
    EXPECT_EQ(object_method(box.object(), gensym("answer"), reinterpret_cast<void*>(3), reinterpret_cast<void*>(4)),
              reinterpret_cast<void*>(17));
    EXPECT_EQ(object_method(box.object(), gensym("nosuch")), nullptr);
    EXPECT_EQ(object_method(nullptr, gensym("which")), nullptr);
    // A_CANT methods are reachable through object_method but not as messages, so sending "which"
    // is reported as not understood.
    box.send("which");
    EXPECT_THAT(session.consoleText(), HasSubstr("plaintest: error: doesn't understand \"which\""));
}

TEST_F(ObjectCalls, RegistrationRefusesWhatItCannotCall)
{
    t_class* c = class_new("refusals", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    // Five long arguments are refused, and so is A_GIMME mixed with other types; four mixed typed
    // arguments are accepted.
    EXPECT_EQ(class_addmethod(c, (method)first, "five", A_LONG, A_LONG, A_LONG, A_LONG, A_LONG, 0), MAX_ERR_GENERIC);
    EXPECT_EQ(class_addmethod(c, (method)first, "mixed", A_GIMME, A_LONG, 0), MAX_ERR_GENERIC);
    EXPECT_EQ(class_addmethod(c, (method)first, "four", A_LONG, A_FLOAT, A_SYM, A_DEFLONG, 0), MAX_ERR_NONE);
    t_class* twin = class_new("plaintest", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    // A second class named "plaintest" cannot be registered, and lookup by name still gives the
    // first one.
    EXPECT_EQ(class_register(CLASS_BOX, twin), MAX_ERR_DUPLICATE);
    EXPECT_EQ(class_findbyname(CLASS_BOX, gensym("plaintest")), plainClass);
    EXPECT_EQ(class_free(c), MAX_ERR_NONE);
    EXPECT_EQ(class_free(twin), MAX_ERR_NONE);
    // Unregistered classes free cleanly, while the registered plainClass refuses to be freed.
    EXPECT_EQ(class_free(plainClass), MAX_ERR_GENERIC) << "a registered class stays";
}

TEST_F(ObjectCalls, ObjectsNamedByTheHostApiAreCreatedAndFreedSafely)
{
    t_atom args[2];
    atom_setsym(args, gensym("@size"));
    atom_setlong(args + 1, 3);
    // The attribute pair in the arguments is applied at creation, as in a box's text.
    auto* x = static_cast<Plain*>(object_new_typed(CLASS_BOX, gensym("plaintest"), 2, args));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->size, 3);
    EXPECT_EQ(object_new_typed(CLASS_BOX, gensym("nosuch~"), 0, nullptr), nullptr);
    EXPECT_THAT(session.consoleText(), HasSubstr("error: no object named \"nosuch~\""));
    EXPECT_EQ(object_free(x), MAX_ERR_NONE);
    EXPECT_EQ(object_free(x), MAX_ERR_INVALID_PTR);
    int notAnObject = 0;
    // A pointer to something that is not an object is rejected the same way as a freed one.
    EXPECT_EQ(object_free(&notAnObject), MAX_ERR_INVALID_PTR);
}

TEST_F(ObjectCalls, AttributeAttributesFromAFormatKeepTheirValues)
{
    // These calls change plainClass itself. It is registered once per process, so the added
    // attribute attributes stay for later tests too.
    EXPECT_EQ(class_attr_addattr_format(plainClass, "size", "label", gensym("symbol"), 0, "s", gensym_tr("Size In Frames")),
              MAX_ERR_NONE);
    // The format "lif" gives three atoms (a long, an int and a float), read back below as 1, 2 and
    // 0.5.
    EXPECT_EQ(class_attr_addattr_format(plainClass, "size", "range", gensym("atom"), 0, "lif", 1L, 2, 0.5), MAX_ERR_NONE);
    EXPECT_EQ(class_attr_addattr_format(plainClass, "nosuch", "label", gensym("symbol"), 0, "s", gensym("x")), MAX_ERR_GENERIC);
    Box& box = session.create("plaintest");
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(box.object(), gensym("size"), gensym("range"), &ac, &av), MAX_ERR_NONE);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(atom_getlong(av + 1), 2);
    EXPECT_EQ(atom_getfloat(av + 2), 0.5);
    sysmem_freeptr(av);
    t_atom style;
    atom_setsym(&style, gensym("text"));
    // Setting "label" on the box's object changes that object's value, and the class-level "Size
    // In Frames" no longer applies to it.
    EXPECT_EQ(object_attr_attr_setvalueof(box.object(), gensym("size"), gensym("label"), 1, &style), MAX_ERR_NONE);
    ASSERT_EQ(object_attr_attr_getvalueof(box.object(), gensym("size"), gensym("label"), &ac, &av), MAX_ERR_NONE);
    EXPECT_STREQ(atom_getsym(av)->s_name, "text") << "an object's own value of an attribute attribute";
    sysmem_freeptr(av);
}

TEST(HostKnobs, AreTheSessionsSettings)
{
    Settings settings;
    settings.maxVersion = 0x720;
    settings.abletonLive = true;
    {
        // While this session lives, maxversion and maxhost_isabletonlive reflect its settings, and
        // a second Session cannot be made.
        Session session(settings);
        EXPECT_EQ(maxversion(), 0x720);
        EXPECT_EQ(maxhost_isabletonlive(), 1);
        EXPECT_THROW(Session(), HostError) << "one session at a time";
    }
    // After the first session ends, a default one gives version 0x812, no Live and the built
    // module folder.
    Session plain;
    EXPECT_EQ(maxversion(), 0x812);
    EXPECT_EQ(maxhost_isabletonlive(), 0);
    EXPECT_EQ(plain.settings().moduleFolders, std::vector<std::filesystem::path> {builtModuleFolder()});
}

} // namespace
