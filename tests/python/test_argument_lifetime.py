"""Arguments changed or dropped while later ones are converted: __index__,
__float__ and __bool__ run Python code between the conversion of the text and
the call. Each case runs in an interpreter of its own, with CPython's debug
allocator, which fills freed memory, so that reading freed memory ends the
child (and fails the test) instead of passing unseen."""

import pytest

# A hook for one argument, the conversion of which runs `action` first: the
# hook records what the action raised, and re-raises it.
HOOKS = """
    import json, sys
    import trelvanic

    class Hook:
        def __init__(self, action, value):
            self.action, self.value, self.raised = action, value, []

        def convert(self):
            try:
                self.action()
            except Exception as error:
                self.raised.append(type(error).__name__)
                raise
            return self.value

        __index__ = __float__ = __bool__ = convert

    def outcome(call):
        try:
            rows = call()
        except Exception as error:
            return type(error).__name__
        return [rows[0][0], len(rows)] if rows else rows
"""

# The argument each hook stands for, its position and the value it converts to.
ARGUMENTS = {"__bool__": ("allLanguages", 1, True), "__index__": ("maxResults", 2, 3),
             "__float__": ("sampleRatio", 3, 0.25)}

# A bytearray of English whose buffer a hook empties or moves (growing it past
# its allocation reallocates it).
BYTEARRAY = HOOKS + """
    text = bytearray(b"the " * (2 << 20))
    action = {action}
    hook = Hook(action, {value!r})
    args = [text, True, 3, 0.25][:{position}] + [hook]
    call = (lambda: trelvanic.ostrevik(*args)) if {positional} else (
        lambda: trelvanic.ostrevik(text=text, **{{{name!r}: hook}}))
    result = outcome(call)
    size = len(text)
    action()  # the text is free to change once the call has ended
    print(json.dumps([result, sorted(set(hook.raised)), size]), file=sys.stderr)
"""


@pytest.mark.parametrize("hook", sorted(ARGUMENTS))
@pytest.mark.parametrize("action", ["text.clear", "lambda: text.extend(b'x' * (16 << 20))"], ids=["clear", "grow"])
@pytest.mark.parametrize("positional", [True, False], ids=["positional", "keyword"])
def test_bytearray_resized_by_a_later_conversion(run_python, hook, action, positional):
    name, position, value = ARGUMENTS[hook]
    script = BYTEARRAY.format(action=action, value=value, position=position, positional=positional, name=name)
    _, (result, raised, size) = run_python(script, env_extra={"PYTHONMALLOC": "debug"})
    # The buffer is held for the call: resizing it fails in the hook, and the
    # argument does not convert, as when a hook raises anything else.
    assert (result, raised, size) == ("TypeError", ["BufferError"], 8 << 20)


# The caller's own dictionary, which CPython hands to the function as it is
# for f(**d): a hook drops the text, or an argument not yet converted.
DICTIONARY = HOOKS + """
    class Ratio:
        def __float__(self):
            return 0.25

    d = {{"text": {text}, "sampleRatio": Ratio()}}
    d["maxResults"] = Hook(lambda: d.update({{{dropped!r}: None}}), 3)
    print(json.dumps(outcome(lambda: trelvanic.ostrevik(**d))), file=sys.stderr)
"""

ENGLISH = '"the cat sat on the mat and the dog lay by the door " * 20000'


@pytest.mark.parametrize(
    "text, dropped",
    [(ENGLISH, "text"), ("(" + ENGLISH + ").encode()", "text"), (ENGLISH, "sampleRatio")],
    ids=["str", "bytes", "later-argument"],
)
def test_keyword_argument_dropped_by_a_conversion(run_python, text, dropped):
    script = DICTIONARY.format(text=text, dropped=dropped)
    _, result = run_python(script, env_extra={"PYTHONMALLOC": "debug"})
    # Every argument is held for the call: the text read is the one passed.
    assert result == ["English", 3]
